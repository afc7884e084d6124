// SPDX-License-Identifier: MIT
// The tool's options: each command's help lists exactly the options that
// the command takes, and each of them may come before the command as well
// as after it.  The commands and their options are read from the tool's
// own help, so that a command or an option added is covered as it comes.
#include "files.h"
#include "tool_runs.h"

#include "qvjson.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using qvtest::expect_runs;
using qvtest::lines_of;
using qvtest::qvjson;

// The commands that `qvjson --help` lists.
std::vector<std::string> listed_commands()
{
    std::vector<std::string> commands;
    bool on = false;
    for (const std::string &line : lines_of(qvjson({"--help"}).out)) {
        if (line == "Commands:") {
            on = true;
        } else if (on && line.empty()) {
            break;
        } else if (on && line.rfind("  ", 0) == 0 && line[2] != ' ') {
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return commands;
}

// An option as a command's help lists it: "--precision" and the name of
// its argument, "N", or "" for none.
using Options = std::map<std::string, std::string>;

// The options of the "Options" section of a command's help, short forms
// apart: "-h, --help" is --help.
Options listed_options(const std::string &command)
{
    const std::regex entry("^  (-[a-z], )?(--[a-z][a-z-]*)( ([A-Z][A-Z=]*))?( |$)");
    Options options;
    bool on = false;
    for (const std::string &line : lines_of(qvjson({command, "--help"}).out)) {
        std::smatch match;
        if (line.rfind("Options", 0) == 0) {
            on = true;
        } else if (on && std::regex_search(line, match, entry)) {
            options[match[2]] = match[4];
        } else if (on && line.rfind("  ", 0) != 0) {
            on = false;
        }
    }
    return options;
}

// The option with an argument that it takes, as words of a command line.
std::vector<std::string> written(const std::string &option, const std::string &argument)
{
    // A valid argument for each name of one that the help shows; a new one
    // must be given here.
    static const std::map<std::string, std::string> samples = {
        {"N", "3"}, {"PATH=KIND", "state=job_state"}, {"MAPFILE", "map.json"}, {"FILE", "out.txt"}};
    if (argument.empty())
        return {option};
    const auto sample = samples.find(argument);
    if (sample == samples.end()) {
        ADD_FAILURE() << option << " " << argument << ": no sample of the argument " << argument;
        return {option};
    }
    return {option, sample->second};
}

TEST(ToolOptions, EachCommandTakesExactlyTheOptionsItsHelpListsBeforeOrAfterIt)
{
    const std::vector<std::string> commands = listed_commands();
    ASSERT_GT(commands.size(), 3U) << "no commands found: has the help's format changed?";
    std::map<std::string, Options> listed;
    Options every;
    for (const std::string &command : commands) {
        listed[command] = listed_options(command);
        EXPECT_EQ(listed[command].count("--help"), 1U) << command << ": its help lists no --help";
        every.insert(listed[command].begin(), listed[command].end());
    }
    ASSERT_GT(every.size(), 2U) << "no options found: has the help's format changed?";
    for (const std::string &command : commands) {
        const std::string help = qvjson({command, "--help"}).out;
        for (const auto &[option, argument] : every) {
            std::string trace = command;
            trace.append(" ").append(option);
            SCOPED_TRACE(trace);
            const std::vector<std::string> words = written(option, argument);
            std::vector<std::string> after = {command};
            after.insert(after.end(), words.begin(), words.end());
            after.emplace_back("--help");
            std::vector<std::string> before = words;
            before.insert(before.end(), {command, "--help"});
            const qvtest::Run run_after = qvjson(after);
            const qvtest::Run run_before = qvjson(before);
            if (listed[command].count(option) != 0) {
                // Taken: the command's help, wherever the option stands.
                EXPECT_EQ(run_after.status, 0) << run_after.err;
                EXPECT_EQ(run_after.out, help);
                EXPECT_EQ(run_before.status, 0) << run_before.err;
                EXPECT_EQ(run_before.out, help);
            } else {
                for (const qvtest::Run &run : {run_after, run_before}) {
                    EXPECT_EQ(run.status, 2);
                    EXPECT_EQ(run.out, "");
                    std::string refusal = command;
                    refusal.append(": unknown option \"").append(option).append("\"");
                    EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
                }
            }
        }
    }
}

TEST(ToolOptions, ACommandsOptionsMayComeBeforeIt)
{
    expect_runs({
        {{"--precision", "3", "time", "1"}, "1970-01-01 00:00:01.000 UTC\n", {}, 0},
        {{"--precision=3", "--json", "time", "1"}, "\"1970-01-01 00:00:01.000 UTC\"\n", {}, 0},
        // The last one written counts, after the command or not.
        {{"--precision", "3", "time", "--precision", "1", "1.25"},
         "1970-01-01 00:00:01.2 UTC\n",
         {},
         0},
        {{"--strict", "parse-time", "2013-02-30 00:00:00 UTC", "2013-03-02 00:00:00 UTC"},
         "\n1362182400.000000\n",
         {"(refused with --strict)"},
         1},
        {{"--strict", "decode", "job_type", "UnknownValue 4294967297"},
         "\n",
         {"(refused with --strict)"},
         1},
        // record's own, with their values, and the --precision of time.
        {{"--field", "t=time", "--precision=3", "record", "--encode"},
         "{\"t\":\"2013-06-01 12:00:00.250 UTC\"}\n",
         {},
         0,
         "{\"t\":1370088000.25}\n"},
        // keep is for time and parse-time: record writes the digits a time
        // needs without --precision.
        {{"record", "--encode", "--field=t=time", "--precision", "keep"},
         "",
         {"--precision keep is for time and parse-time"},
         2,
         "{\"t\":1370088000.25}\n"},
        {{"--", "--strict", "decode"}, "", {"unknown command \"--strict\""}, 2},
        {{"--strict", "encode", "job_type", "1"},
         "",
         {"qvjson: encode: unknown option \"--strict\"\nTry 'qvjson encode --help'.\n"},
         2},
        {{"--precision", "x", "time", "1"},
         "",
         {"qvjson: --precision: \"x\" is neither a number of fraction digits (0 or more) nor "
          "keep\nTry 'qvjson time --help'.\n"},
         2},
        {{"--precision"}, "", {"--precision needs a value, N\nTry 'qvjson --help'.\n"}, 2},
        {{"--strict"}, "", {"missing COMMAND"}, 2},
        {{"--json=yes", "kinds"}, "", {"qvjson: unknown option \"--json=yes\""}, 2},
        {{"--strict", "--version"},
         "qvjson " QVJSON_VERSION "\nlibqvjson " QVJSON_VERSION
         "\nLicense: MIT <https://opensource.org/licenses/MIT>\n",
         {},
         0},
    });
}

// --json prints every JSON result on one line, the schema too.
TEST(ToolOptions, SchemaWithJsonIsTheSameDocumentOnOneLine)
{
    const qvtest::Run indented = qvjson({"schema"});
    const qvtest::Run compact = qvjson({"--json", "schema"});
    ASSERT_EQ(compact.status, 0) << compact.err;
    EXPECT_EQ(lines_of(compact.out).size(), 1U);
    EXPECT_GT(lines_of(indented.out).size(), 1U);
    const qvjson::json_ptr one(json_loads(indented.out.c_str(), 0, nullptr));
    const qvjson::json_ptr other(json_loads(compact.out.c_str(), 0, nullptr));
    ASSERT_TRUE(one && other);
    EXPECT_TRUE(json_equal(one.get(), other.get()));
}

}  // namespace
