// SPDX-License-Identifier: MIT
// The tool run with tables of command lines: standard output compared
// exactly, standard error searched for the parts a message must name, and
// the exit status.
#pragma once

#include "run_program.h"
#include "widths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvtest {

struct ToolCase {
    std::vector<std::string> args;
    std::string out;               // standard output, exactly
    std::vector<std::string> err;  // parts of standard error; none: it must be empty
    int status;
    std::string input = {};  // standard input
};

// The case as wide says where this build's time_t holds seconds; where it
// has 32 bits and does not, as narrow says, which is the tool's refusal.
inline ToolCase where_time_t_holds(std::int64_t seconds, ToolCase wide, ToolCase narrow)
{
    return time_t_holds(seconds) ? std::move(wide) : std::move(narrow);
}

// The program at tool with args, input on its standard input.
inline Run run_tool(const char *tool, const std::vector<std::string> &args,
                    const std::string &input = {}, const Where &where = {})
{
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input, where);
}

// record ends every run that gets past its command line with a summary on
// standard error, its last line: where args are record's, the summary is
// checked to be there and set apart, and err without it is returned.
inline std::string without_record_summary(const std::vector<std::string> &args, const Run &run)
{
    bool record = false;
    for (const std::string &arg : args) {
        if (arg == "--")
            break;
        record = record || arg == "record";
    }
    if (!record)
        return run.err;
    std::string::size_type last = 0;  // where the last line starts
    if (run.err.size() >= 2) {
        const std::string::size_type feed = run.err.rfind('\n', run.err.size() - 2);
        last = feed == std::string::npos ? 0 : feed + 1;
    }
    const std::string line = run.err.substr(last);
    const bool summary =
        line.rfind("qvjson: record: ", 0) == 0 || line.rfind("{\"summary\":{\"records\":", 0) == 0;
    if (run.status == 0 || run.status == 1) {
        EXPECT_TRUE(summary) << "no summary at the end: " << run.err;
    }
    return summary ? run.err.substr(0, last) : run.err;
}

inline void expect_tool_runs(const char *tool, const std::vector<ToolCase> &cases)
{
    for (const ToolCase &c : cases) {
        std::string line = "qvjson";
        for (const std::string &arg : c.args)
            line += " '" + arg + "'";
        if (!c.input.empty())
            line += " <<< " + c.input.substr(0, 200);
        SCOPED_TRACE(line);
        const Run run = run_tool(tool, c.args, c.input);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.status);
        if (c.err.empty()) {
            EXPECT_EQ(without_record_summary(c.args, run), "");
        }
        for (const std::string &part : c.err)
            EXPECT_NE(run.err.find(part), std::string::npos) << "stderr: " << run.err;
    }
}

#ifdef QVJSON_TOOL
// The same for the built tool, in the programs that name it in QVJSON_TOOL.
inline Run qvjson(const std::vector<std::string> &args, const std::string &input = {},
                  const Where &where = {})
{
    return run_tool(QVJSON_TOOL, args, input, where);
}

inline void expect_runs(const std::vector<ToolCase> &cases)
{
    expect_tool_runs(QVJSON_TOOL, cases);
}
#endif

}  // namespace qvtest
