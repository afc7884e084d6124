// SPDX-License-Identifier: MIT
// The qvjson tool end to end: the built program run with tables of command
// lines, its standard output compared exactly, its standard error searched
// for the parts a message must name, and its exit status.  The kinds and
// their names come from the tool and from tests/data, one file a kind.
#include "expected_names.h"
#include "kind_model.h"
#include "run_program.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using qvtest::expect_runs;
using qvtest::expected_names;
using qvtest::lines_of;
using qvtest::qvjson;
using Case = qvtest::ToolCase;
using qvtest::where_time_t_holds;

// The kinds as `qvjson kinds` lists them.
const std::vector<std::string> &tool_kinds()
{
    static const std::vector<std::string> kinds = lines_of(qvjson({"kinds"}).out);
    return kinds;
}

std::string joined(const std::vector<std::string> &parts, const std::string &separator)
{
    std::string text;
    for (const std::string &part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

/* ---- Command line ---------------------------------------------------------- */

TEST(Tool, UsageErrorsExitWithTwoAndConvertNothing)
{
    const std::string kinds = joined(tool_kinds(), ", ");
    ASSERT_FALSE(tool_kinds().empty());
    expect_runs({
        {{}, "", {"missing COMMAND", "Try 'qvjson --help'."}, 2},
        {{"frobnicate"}, "", {"unknown command \"frobnicate\"", "kinds, names, encode"}, 2},
        {{"--frob", "kinds"}, "", {"unknown option \"--frob\""}, 2},
        {{"encode"}, "", {"missing KIND (one of " + kinds + ")"}, 2},
        {{"encode", "job_stat", "1"},
         "",
         {"unknown kind \"job_stat\" (known kinds: " + kinds + ")", "Try 'qvjson encode --help'."},
         2},
        {{"decode", "Job_Type", "Backup"}, "", {"unknown kind \"Job_Type\""}, 2},
        {{"names"}, "", {"missing KIND"}, 2},
        {{"names", "job_type", "extra"}, "", {"unexpected argument \"extra\""}, 2},
        {{"kinds", "job_type"}, "", {"unexpected argument \"job_type\""}, 2},
        {{"demo", "now"}, "", {"unexpected argument \"now\""}, 2},
        {{"encode", "job_type", "1", "--frob"}, "", {"encode: unknown option \"--frob\""}, 2},
        {{"encode", "job_type", "-x"}, "", {"unknown option \"-x\""}, 2},
        {{"encode", "job_type", "--precision", "3", "1"},
         "",
         {"unknown option \"--precision\""},
         2},
        {{"time", "0", "--precision"}, "", {"--precision needs a value, N"}, 2},
        {{"time", "--precision", "-1", "0"},
         "",
         {"--precision: \"-1\" is neither a number of fraction digits (0 or more) nor keep",
          "Try 'qvjson time --help'."},
         2},
        {{"time", "--precision=three", "0"},
         "",
         {"\"three\" is neither a number of fraction digits"},
         2},
        {{"time", "--precision", "99999999999999999999999", "0"}, "", {"too large"}, 2},
        // The tool's help, not the help command's, lists the commands.
        {{"help", "frob"}, "", {"unknown command \"frob\"", "\nTry 'qvjson --help'.\n"}, 2},
        {{"help", "encode", "decode"}, "", {"unexpected argument \"decode\""}, 2},
        // After "--" nothing is an option, not even --help.
        {{"--", "--help"}, "", {"unknown command \"--help\""}, 2},
        {{"--"}, "", {"missing COMMAND"}, 2},
        {{"--", "kinds", "--json"}, "", {"unexpected argument \"--json\""}, 2},
    });
}

TEST(Tool, HelpIsTheSameWhereverItIsAskedFor)
{
    const qvtest::Run tool = qvjson({"--help"});
    EXPECT_EQ(tool.status, 0);
    EXPECT_EQ(tool.err, "");
    EXPECT_EQ(tool.out.rfind("Usage: qvjson [OPTION...] COMMAND [ARGUMENT...]\n", 0), 0U)
        << tool.out;
    EXPECT_EQ(qvjson({"-h"}).out, tool.out);
    EXPECT_EQ(qvjson({"help"}).out, tool.out);

    for (const char *command :
         {"kinds", "names", "encode", "decode", "time", "parse-time", "status", "demo", "help"}) {
        SCOPED_TRACE(command);
        // The tool's help lists every command.
        EXPECT_NE(tool.out.find(std::string("\n  ") + command), std::string::npos);
        const qvtest::Run help = qvjson({"help", command});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: qvjson ") + command, 0), 0U) << help.out;
        EXPECT_EQ(qvjson({command, "--help"}).out, help.out);
        EXPECT_EQ(qvjson({command, "-h"}).out, help.out);
        EXPECT_EQ(qvjson({"--help", command}).out, help.out);
    }
    // Help wins over the arguments that come with it: nothing is converted.
    EXPECT_EQ(qvjson({"encode", "job_type", "0", "--help"}).out, qvjson({"help", "encode"}).out);
}

TEST(Tool, VersionIsTheProjectVersionOfTheToolAndOfTheLoadedLibraryAndTheLicence)
{
    const std::string version = "qvjson " QVJSON_VERSION "\nlibqvjson " QVJSON_VERSION
                                "\nLicense: MIT <https://opensource.org/licenses/MIT>\n";
    expect_runs({
        {{"--version"}, version, {}, 0},
        {{"--json", "--version"}, version, {}, 0},
    });
}

TEST(Tool, OptionsEndAtTwoDashesBeforeOrAfterTheCommand)
{
    expect_runs({
        {{"--", "encode", "job_type", "0"}, "Backup\n", {}, 0},
        {{"--json", "--", "encode", "job_type", "0"}, "\"Backup\"\n", {}, 0},
        {{"--", "decode", "job_type", "--json", "Backup"},
         "\n0\n",
         {"\"--json\" is neither a name of job_type"},
         1},
        {{"decode", "job_type", "Backup", "--", "--json"},
         "0\n\n",
         {"\"--json\" is neither a name"},
         1},
        {{"--", "time", "-1"}, "1969-12-31 23:59:59 UTC\n", {}, 0},
    });
}

/* ---- Kinds and names ----------------------------------------------------- */

// Every kind the tool lists has a file of expected names, and every such
// file is a kind the tool lists.
TEST(Tool, KindsAreTheKindsWithExpectedNames)
{
    std::set<std::string> files;
    for (const auto &[kind, names] : expected_names())
        files.insert(kind);
    const std::set<std::string> listed(tool_kinds().begin(), tool_kinds().end());
    EXPECT_EQ(listed, files);
    EXPECT_EQ(listed.size(), tool_kinds().size()) << "a kind listed twice";

    std::string json;
    for (const std::string &kind : tool_kinds())
        json += "\"" + kind + "\"\n";
    expect_runs({
        {{"kinds", "--json"}, json, {}, 0},
        {{"--json", "kinds"}, json, {}, 0},
    });
}

TEST(Tool, NamesPrintCodeTabName)
{
    expect_runs({
        {{"names", "job_transport"}, "0\tLAN\n1\tFibre\n", {}, 0},
        {{"names", "job_transport", "--json"},
         "{\"code\":0,\"name\":\"LAN\"}\n{\"code\":1,\"name\":\"Fibre\"}\n",
         {},
         0},
    });
}

TEST(Tool, NamesListEveryNamedCodeOfEachKindReservedOnesIncluded)
{
    for (const auto &[kind, names] : expected_names()) {
        SCOPED_TRACE(kind);
        const qvtest::Run run = qvjson({"names", kind});
        EXPECT_EQ(run.out, names);
        EXPECT_EQ(run.status, 0);
    }
}

/* ---- Codes ----------------------------------------------------------------- */

TEST(Tool, EncodePrintsTheConvertersText)
{
    expect_runs({
        {{"encode", "job_type", "0", "35", "-7"},
         "Backup\nUnknownValue 35\nUnknownValue -7\n",
         {},
         0},
        {{"encode", "job_state", "-4", "-5", "6"},
         "Deleted\nUnknownValue -5\nUnknownValue 6\n",
         {},
         0},
        {{"encode", "retry_reason", "0", "-1"}, "Unknown\nClear\n", {}, 0},
        {{"encode", "host_type", "0", "15"}, "UnknownValue 0\nNetware\n", {}, 0},
        {{"encode", "policy_type", "43", "44"}, "Unknown Class Type\nUnknownValue 44\n", {}, 0},
        {{"encode", "job_type", "+2", "007", "-0"}, "Restore\nVault\nBackup\n", {}, 0},
        {{"encode", "job_type", "2147483647", "-2147483648"},
         "UnknownValue 2147483647\nUnknownValue -2147483648\n",
         {},
         0},
        {{"encode", "--json", "schedule_type", "0", "99"},
         "\"Full Backup\"\n\"UnknownValue 99\"\n",
         {},
         0},
    });
}

TEST(Tool, CodesThatAreNotIntsDoNotConvertAndTheOthersStill)
{
    expect_runs({
        {{"encode", "job_type", "0", "x", "1"},
         "Backup\n\nArchive\n",
         {"qvjson: encode job_type: \"x\" is not an integer"},
         1},
        {{"encode", "job_type", "--json", "0", "x", "1"},
         "\"Backup\"\nnull\n\"Archive\"\n",
         {"\"x\""},
         1},
        {{"encode", "job_type", "", "1.5", " 5", "5 ", "0x10", "+", "-", "1e3"},
         "\n\n\n\n\n\n\n\n",
         {"\"\" is not an integer", "\"1.5\" is not an integer", "\" 5\" is not an integer",
          "\"5 \" is not an integer", "\"0x10\" is not an integer", "\"+\" is not an integer",
          "\"-\" is not an integer", "\"1e3\" is not an integer"},
         1},
        {{"encode", "job_type", "2147483648", "-2147483649", "99999999999999999999"},
         "\n\n\n",
         {"\"2147483648\" is outside the range of int (-2147483648 to 2147483647)",
          "\"-2147483649\" is outside the range of int",
          "\"99999999999999999999\" is outside the range of int"},
         1},
        {{"status", "zero"}, "\n", {"qvjson: status: \"zero\" is not an integer"}, 1},
    });
}

TEST(Tool, DecodeReadsNamesAndUnknownValueForms)
{
    expect_runs({
        {{"decode", "job_state", "Active", "Undefined", "Deleted", "UnknownValue -5",
          "UnknownValue 6"},
         "1\n-1\n-4\n-5\n6\n",
         {},
         0},
        {{"decode", "schedule_type", "Full Backup", "\"Full Backup\"", "\"UNUSED2\""},
         "0\n0\n7\n",
         {},
         0},
        {{"decode", "policy_type", "\"MPE\\/iX\"", "NetWare", "Unknown Class Type"},
         "28\n10\n43\n",
         {},
         0},
        {{"decode", "job_state", "\"\\u0041ctive\""}, "1\n", {}, 0},
        // The reserved codes read back also from their unknown-value forms.
        {{"decode", "job_operation", "ENDED", "UnknownValue -2", "DONE"}, "-2\n-2\n9\n", {}, 0},
        {{"decode", "retry_reason", "Clear", "UnknownValue -1", "Unknown", "UnknownValue 77"},
         "-1\n-1\n0\n77\n",
         {},
         0},
        {{"decode", "host_type", "UnknownValue 0", "Linux"}, "0\n16\n", {}, 0},
        // Whole unknown-value forms as the library reads them: a sign or
        // blanks before the number, nothing after the prefix.
        {{"decode", "job_type", "UnknownValue +7", "UnknownValue  7", "UnknownValue ",
          "UnknownValue -2147483648"},
         "7\n7\n0\n-2147483648\n",
         {},
         0},
        {{"decode", "--json", "job_type", "Restore"}, "2\n", {}, 0},
    });
}

// A number beyond int is cut to its low 32 bits, and one beyond long first
// clamped by strtol: the code printed is the library's, and the warning
// says why it is not the number written.
TEST(Tool, DecodeWarnsOfTheLowBitsOfANumberBeyondInt)
{
    const std::string rule = "the number lies outside int; the library keeps the low 32 bits of ";
    expect_runs({
        {{"decode", "job_type", "UnknownValue 4294967297", "UnknownValue -2147483649"},
         "1\n2147483647\n",
         {"qvjson: decode job_type: warning: \"UnknownValue 4294967297\": " + rule +
              "4294967297, and reads 1\n",
          "warning: \"UnknownValue -2147483649\": " + rule + "-2147483649, and reads 2147483647\n"},
         0},
        // Clamped to LONG_MAX, whose low 32 bits are -1: Clear.
        {{"decode", "retry_reason", "UnknownValue 99999999999999999999"},
         "-1\n",
         {"warning: \"UnknownValue 99999999999999999999\": " + rule +
          "9223372036854775807 (the number as strtol clamps it to long), and reads -1\n"},
         0},
        {{"decode", "job_state", "UnknownValue -99999999999999999999"},
         "0\n",
         {"-9223372036854775808 (the number as strtol clamps it to long), and reads 0\n"},
         0},
        // The ends of long themselves are not clamped.
        {{"decode", "retry_reason", "UnknownValue 9223372036854775807",
          "UnknownValue -9223372036854775808", "UnknownValue 9223372036854775808"},
         "-1\n0\n-1\n",
         {"\"UnknownValue 9223372036854775807\": " + rule + "9223372036854775807, and reads -1\n",
          "\"UnknownValue -9223372036854775808\": " + rule + "-9223372036854775808, and reads 0\n",
          "\"UnknownValue 9223372036854775808\": " + rule +
              "9223372036854775807 (the number as strtol clamps it to long), and reads -1\n"},
         0},
        {{"decode", "job_type"},
         "1\n",
         {"decode job_type: line 1: warning: \"UnknownValue 4294967297\""},
         0,
         "UnknownValue 4294967297\n"},
    });
}

TEST(Tool, DecodeRefusesTextsTheConverterReadsAsItsFallback)
{
    expect_runs({
        {{"decode", "job_state", "Active", "bogus", "Done"},
         "1\n\n3\n",
         {"qvjson: decode job_state: \"bogus\" is neither a name of job_state nor an "
          "unknown-value form",
          "the library reads it as the fallback code -1"},
         1},
        {{"decode", "retry_reason", "", "MEDIA IS IN USE"},
         "\n1\n",
         {"\"\" is neither a name of retry_reason", "fallback code 0"},
         1},
        // Names match exactly, and each kind has its own.
        {{"decode", "job_state", "queued", "Queued ", " Queued"},
         "\n\n\n",
         {"\"queued\"", "\"Queued \"", "\" Queued\""},
         1},
        {{"decode", "host_type", "NetWare"},
         "\n",
         {"\"NetWare\" is neither a name of host_type"},
         1},
        {{"decode", "job_transport", "Standard"}, "\n", {"\"Standard\""}, 1},
        // Prefixed texts that are not whole forms.
        {{"decode", "job_type", "UnknownValue 7 ", "UnknownValue 12abc", "unknownvalue 5",
          "UnknownValue"},
         "\n\n\n\n",
         {"\"UnknownValue 7 \"", "\"UnknownValue 12abc\"", "\"unknownvalue 5\"",
          "\"UnknownValue\""},
         1},
        {{"decode", "--json", "job_type", "nothing", "Backup"}, "null\n0\n", {"\"nothing\""}, 1},
        // "--" ends the options: what follows is a text.
        {{"decode", "job_type", "--", "--json"}, "\n", {"\"--json\" is neither a name"}, 1},
    });
}

// decode keeps the codes of the texts it has read, up to a capacity: a
// stream of more distinct texts than it holds, each twice, and texts
// around the longest it keeps that differ only in their last byte, all
// read as the library reads them.
TEST(Tool, DecodeReadsEveryTextOfALongStreamAsTheLibrary)
{
    std::string input;
    std::string codes;
    for (int round = 0; round < 2; ++round) {
        // The long ones first, while there is room for them.
        for (std::size_t size = 68; size <= 74; ++size) {
            for (const char last : {'1', '2'}) {
                // "UnknownValue", blanks, "4" and the last digit.
                const std::string form = "UnknownValue" + std::string(size - 14, ' ') + "4" + last;
                input += form + "\n";
                codes += std::string("4") + last + "\n";
            }
        }
        for (int code = 0; code < 5000; ++code) {
            input += "UnknownValue " + std::to_string(code * 7 - 9000) + "\n";
            codes += std::to_string(code * 7 - 9000) + "\n";
        }
        input += "Active\nArchive\n";
        codes += "\n1\n";
    }
    const qvtest::Run run = qvjson({"decode", "job_type"}, input);
    EXPECT_EQ(run.out, codes);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines_of(run.err).size(), 2U) << run.err;
}

TEST(Tool, DecodeTellsWhereATextIsNoString)
{
    expect_runs({
        {{"decode", "job_type", "\"Backup"},
         "\n",
         {"\"\\\"Backup\" is not a JSON string literal ("},
         1},
        {{"decode", "job_type", "\"Backup\" \"Archive\""},
         "\n",
         {"is not a JSON string literal"},
         1},
        // In the tool's words, not jansson's.
        {{"decode", "job_type", "\"\\u0000\"", "\"Back\\u0000up\""},
         "\n\n",
         {"\"\\\"\\\\u0000\\\"\" holds a NUL character (\\u0000), where the library's texts end",
          "\"\\\"Back\\\\u0000up\\\"\" holds a NUL character"},
         1},
        {{"decode", "job_type", "\xff"}, "\n", {"\"\\xff\" is not valid UTF-8"}, 1},
        {{"decode", "job_type", "\"\\q\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00x\"", "\"a\"x",
          "\"\\ud83d\\ude00\"", "\"\\\xff\""},
         "\n\n\n\n\n\n\n",
         {"(\\q is not an escape of JSON)", "(\\u needs four hex digits)",
          "(a high surrogate without a low one)", "(a low surrogate without a high one)",
          "(text after the closing quote)", "\"\xF0\x9F\x98\x80\" is neither a name",
          "(a backslash before a character that starts no escape)"},
         1},
        {{"decode", "job_state", "\"Act\\u0069ve\" \t", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\""},
         "1\n\n",
         {"\"/\\x08\\x0c\\x0a\\x0d\\x09\\\"\\\\\" is neither"},
         1},
    });
}

/* ---- Times ------------------------------------------------------------------ */

TEST(Tool, TimePrintsTheTimestampTextAtTheChosenPrecision)
{
    expect_runs({
        {{"time", "0", "1000000000"}, "1970-01-01 00:00:00 UTC\n2001-09-09 01:46:40 UTC\n", {}, 0},
        // Without --precision, as many fraction digits as the time has.
        {{"time", "1370088000.25", "1370088000", "1370088000.250", "1370088000.000001"},
         "2013-06-01 12:00:00.25 UTC\n2013-06-01 12:00:00 UTC\n2013-06-01 12:00:00.250 UTC\n"
         "2013-06-01 12:00:00.000001 UTC\n",
         {},
         0},
        {{"time", "1.1234567", "-1.5", "-0.000"},
         "1970-01-01 00:00:01.123456 UTC\n1969-12-31 23:59:58.5 UTC\n1970-01-01 00:00:00.000 UTC\n",
         {},
         0},
        {{"time", "--precision", "0", "1370088000.25"}, "2013-06-01 12:00:00 UTC\n", {}, 0},
        {{"time", "--precision", "1", "1370088000.25"}, "2013-06-01 12:00:00.2 UTC\n", {}, 0},
        {{"time", "1370088000.25", "--precision=3"}, "2013-06-01 12:00:00.250 UTC\n", {}, 0},
        {{"time", "--precision", "6", "1370088000.25"}, "2013-06-01 12:00:00.250000 UTC\n", {}, 0},
        {{"time", "--precision", "9", "1370088000.25"}, "2013-06-01 12:00:00.250000 UTC\n", {}, 0},
        {{"time", "--precision", "99999999999", "0"}, "1970-01-01 00:00:00.000000 UTC\n", {}, 0},
        // Cut, never rounded, both by the tool past six digits and by the
        // library past the precision.
        {{"time", "--precision", "3", "0.0009999", "1.9999999"},
         "1970-01-01 00:00:00.000 UTC\n1970-01-01 00:00:01.999 UTC\n",
         {},
         0},
        {{"time", "--precision", "6", "0.0000059", "1.9999999"},
         "1970-01-01 00:00:00.000005 UTC\n1970-01-01 00:00:01.999999 UTC\n",
         {},
         0},
        // Before the epoch the fraction still counts towards the past.
        {{"time", "--precision", "3", "-1.5", "-0.25", "-1", "-0"},
         "1969-12-31 23:59:58.500 UTC\n1969-12-31 23:59:59.750 UTC\n"
         "1969-12-31 23:59:59.000 UTC\n1970-01-01 00:00:00.000 UTC\n",
         {},
         0},
        where_time_t_holds(-62167219200,
                           {{"time", "-62167219200"}, "0000-01-01 00:00:00 UTC\n", {}, 0},
                           {{"time", "-62167219200"},
                            "\n",
                            {"\"-62167219200\" is outside the range of time_t"},
                            1}),
        {{"time", "--json", "0"}, "\"1970-01-01 00:00:00 UTC\"\n", {}, 0},
        // Digits after the point alone; a value that starts as a negative
        // number is a value, not an option.
        {{"time", "1", "-.5", ".25", "+.5"},
         "1970-01-01 00:00:01 UTC\n1969-12-31 23:59:59.5 UTC\n1970-01-01 00:00:00.25 UTC\n"
         "1970-01-01 00:00:00.5 UTC\n",
         {},
         0},
        {{"time", "-.5", "--precision", "3", "-0.25"},
         "1969-12-31 23:59:59.500 UTC\n1969-12-31 23:59:59.750 UTC\n",
         {},
         0},
        {{"encode", "job_state", "-.5"}, "\n", {"\"-.5\" is not an integer"}, 1},
    });
}

TEST(Tool, TimesThatDoNotReadOrHaveNoTextDoNotConvert)
{
    expect_runs({
        {{"time", "abc", ".", "+.", " 1", "1e3", "1.5.5", "+-1", "1,5", "0x10", "", "1.5."},
         "\n\n\n\n\n\n\n\n\n\n\n",
         {"qvjson: time: \"abc\" is not a time in seconds (SECONDS[.FRACTION]", "\".\"", "\"+.\"",
          "\" 1\"", "\"1e3\"", "\"1.5.5\"", "\"+-1\"", "\"1,5\"", "\"0x10\"", "\"\" is not",
          "\"1.5.\""},
         1},
        {{"time", "--", "-."}, "\n", {"\"-.\" is not a time in seconds"}, 1},
        {{"time", "9223372036854775808", "-9223372036854775808.5"},
         "\n\n",
         {"\"9223372036854775808\" is outside the range of time_t",
          "\"-9223372036854775808.5\" is outside the range of time_t"},
         1},
        // The year of the time must fit in an int, and its tm_year, the
        // year - 1900, too; where time_t has 32 bits, none of these is one.
        where_time_t_holds(
            67767976233532799,
            {{"time", "67767976233532799", "67767976233532800", "-67768040609740800",
              "-67768040609740801", "-9223372036854775808"},
             "2147483647-12-31 23:59:59 UTC\n\n-2147481748-01-01 00:00:00 UTC\n\n\n",
             {"\"67767976233532800\" has no timestamp text: its year lies outside the calendar's "
              "range (-2147481748 to 2147483647)",
              "\"-67768040609740801\" has no timestamp text",
              "\"-9223372036854775808\" has no timestamp text"},
             1},
            {{"time", "67767976233532799", "67767976233532800", "-67768040609740800",
              "-67768040609740801", "-9223372036854775808", "2147483648", "-2147483649"},
             "\n\n\n\n\n\n\n",
             {"\"67767976233532799\" is outside the range of time_t",
              "\"-9223372036854775808\" is outside the range of time_t",
              "\"2147483648\" is outside the range of time_t",
              "\"-2147483649\" is outside the range of time_t"},
             1}),
    });
}

TEST(Tool, ParseTimePrintsSecondsAndMicroseconds)
{
    expect_runs({
        {{"parse-time", "2013-06-01 12:00:00 UTC", "2013-06-01 12:00:00.5 UTC",
          "2013-06-01 12:00:00.1234567 UTC", "2013-6-1 12:0:0 UTC"},
         "1370088000.000000\n1370088000.500000\n1370088000.123456\n1370088000.000000\n",
         {},
         0},
        {{"parse-time", "1969-12-31 23:59:59 UTC", "1969-12-31 23:59:59.25 UTC",
          "1970-01-01 00:00:00 UTC"},
         "-1.000000\n-0.750000\n0.000000\n",
         {},
         0},
        {{"parse-time", "\"2013-06-01 12:00:00 UTC\""}, "1370088000.000000\n", {}, 0},
        {{"parse-time", "--json", "1969-12-31 23:59:59.25 UTC"},
         "{\"tv_sec\":-1,\"tv_usec\":250000}\n",
         {},
         0},
        // Where time_t has 32 bits, a time beyond it is refused, never
        // wrapped.
        where_time_t_holds(4102444800,
                           {{"parse-time", "2100-01-01 00:00:00 UTC", "2038-01-19 03:14:07 UTC"},
                            "4102444800.000000\n2147483647.000000\n",
                            {},
                            0},
                           {{"parse-time", "2100-01-01 00:00:00 UTC", "2038-01-19 03:14:07 UTC"},
                            "\n2147483647.000000\n",
                            {"qvjson: parse-time: \"2100-01-01 00:00:00 UTC\" is a time beyond "
                             "this machine's time_t of 32 bits"},
                            1}),
    });
}

TEST(Tool, TextsThatAreNoTimestampDoNotConvert)
{
    const std::string first_message =
        "qvjson: parse-time: \"2013-06-01 12:00:00\" is not a timestamp text "
        "(YYYY-MM-DD HH:MM:SS[.FRACTION] UTC";
    expect_runs({
        {{"parse-time", "2013-06-01 12:00:00", "2013-06-01 12:00:00 UTC ",
          "2013-06-01T12:00:00 UTC", "2013-06-01 12:00:00 GMT", "2013-06-01 12:00:00.-5 UTC",
          "10000-01-01 00:00:00 UTC"},
         "\n\n\n\n\n\n",
         {first_message, "\"2013-06-01 12:00:00 UTC \"", "\"2013-06-01T12:00:00 UTC\"",
          "\"2013-06-01 12:00:00 GMT\"", "\"2013-06-01 12:00:00.-5 UTC\"",
          "\"10000-01-01 00:00:00 UTC\""},
         1},
        {{"parse-time", "--json", "yesterday"}, "null\n", {"\"yesterday\""}, 1},
    });
}

// Fields outside their ranges are carried over by the reader, as the
// library reads them, with a warning that says what the text said and what
// it became; --strict refuses them.
TEST(Tool, ParseTimeWarnsWhereTheCalendarCarriesAField)
{
    const std::string carries = "; the reader carries it over into ";
    expect_runs({
        {{"parse-time", "2013-02-30 00:00:00 UTC", "2012-02-29 00:00:00 UTC"},
         "1362182400.000000\n1330473600.000000\n",
         {"qvjson: parse-time: warning: \"2013-02-30 00:00:00 UTC\" says 2013-02-30 00:00:00, "
          "where the day 30 lies outside February 2013 (1 to 28)" +
          carries + "2013-03-02 00:00:00 UTC\n"},
         0},
        {{"parse-time", "2013-13-01 00:00:00 UTC"},
         "1388534400.000000\n",
         {"where the month 13 lies outside 1 to 12" + carries + "2014-01-01 00:00:00 UTC"},
         0},
        {{"parse-time", "2013-06-01 23:59:60.5 UTC"},
         "1370131200.500000\n",
         {"says 2013-06-01 23:59:60, where the second 60 lies outside 0 to 59 (the calendar has "
          "no leap seconds)" +
          carries + "2013-06-02 00:00:00 UTC"},
         0},
        {{"parse-time", "2013-6-1 24:0:0 UTC", "2013-06-00 00:60:00 UTC"},
         "1370131200.000000\n1369962000.000000\n",
         {"says 2013-06-01 24:00:00, where the hour 24 lies outside 0 to 23",
          "says 2013-06-00 00:60:00, where the day 0 lies outside June 2013 (1 to 30)"},
         0},
        {{"parse-time", "--strict", "2013-06-01 12:00:00 UTC", "2013-02-30 00:00:00 UTC"},
         "1370088000.000000\n\n",
         {"qvjson: parse-time: \"2013-02-30 00:00:00 UTC\" says 2013-02-30 00:00:00",
          "2013-03-02 00:00:00 UTC (refused with --strict)\n"},
         1},
        {{"parse-time", "--json", "--strict", "2013-13-01 00:00:00 UTC"},
         "null\n",
         {"(refused with --strict)"},
         1},
        {{"decode", "--strict", "job_type", "UnknownValue 4294967297", "Archive"},
         "\n1\n",
         {"qvjson: decode job_type: \"UnknownValue 4294967297\": the number lies outside int",
          "and reads 1 (refused with --strict)"},
         1},
        {{"encode", "--strict", "job_type", "0"}, "", {"unknown option \"--strict\""}, 2},
    });
}

TEST(Tool, ParseTimeGivesBackTheSecondsThatTimeWrote)
{
    for (const char *seconds :
         {"-1.500000", "-0.000001", "0.000000", "1370088000.250000", "-62135596800.999999",
          "253402300799.000001", "2147483647.999999", "-2147483648.000000"}) {
        SCOPED_TRACE(seconds);
        // Where time_t has 32 bits, the years 1 and 9999 are beyond it.
        if (!qvtest::time_t_holds(std::stoll(seconds)))
            continue;
        const qvtest::Run text = qvjson({"time", "--precision", "6", seconds});
        ASSERT_EQ(text.status, 0) << text.err;
        const qvtest::Run back = qvjson({"parse-time"}, text.out);
        EXPECT_EQ(back.out, std::string(seconds) + "\n");
        EXPECT_EQ(back.status, 0) << back.err;
    }
}

/* ---- Status codes ------------------------------------------------------------ */

TEST(Tool, StatusPrintsTheMessageText)
{
    expect_runs({
        {{"status", "0", "-1", "2147483647"},
         "the requested operation succeeded\nUnknownValue -1\nUnknownValue 2147483647\n",
         {},
         0},
        {{"status", "--json", "1"},
         "\"the operation ended with some files not processed\"\n",
         {},
         0},
    });
}

/* ---- Standard input ----------------------------------------------------------- */

TEST(Tool, WithoutValuesEachLineOfStandardInputIsOne)
{
    expect_runs({
        {{"encode", "job_type"},
         "Backup\nArchive\n\n\nUnknownValue 35\n",
         {"qvjson: encode job_type: line 3: \"x\" is not an integer",
          "encode job_type: line 4: \"\" is not an integer"},
         1,
         "0\n1\nx\n\n35"},
        {{"decode", "job_state"}, "1\n3\n", {}, 0, "Active\r\nDone\r\n"},
        {{"decode", "schedule_type"},
         "0\n4\n",
         {},
         0,
         "Full Backup\n\"Cumulative Incremental Backup\"\n"},
        {{"decode", "job_type"},
         "\n0\n",
         {"line 1: \"Backup\\x00x\" holds a NUL byte"},
         1,
         std::string("Backup\0x\nBackup\n", 16)},
        {{"parse-time"}, "1370088000.000000\n", {}, 0, "2013-06-01 12:00:00 UTC\n"},
        {{"time", "--precision", "3"}, "1970-01-01 00:00:00.500 UTC\n", {}, 0, "0.5\n"},
        {{"status"}, "the requested operation succeeded\n", {}, 0, "0\n"},
        {{"encode", "job_type"}, "", {}, 0, ""},
        {{"encode", "job_type"}, "Backup\n", {}, 0, "0"},
        // A byte-order mark is skipped at the start of the input only.
        {{"decode", "job_state"},
         "1\n3\n",
         {},
         0,
         "\xEF\xBB\xBF"
         "Active\nDone\n"},
        {{"decode", "job_state"},
         "1\n\n",
         {"line 2: \"\\u{feff}Done\" is neither"},
         1,
         "Active\n\xEF\xBB\xBF"
         "Done\n"},
        {{"encode", "job_type"}, "", {}, 0, "\xEF\xBB\xBF"},
        {{"encode", "job_type"}, "\n", {"line 1: \"\\xef\\xbb\" is not"}, 1, "\xEF\xBB"},
        // Values on the command line leave standard input alone.
        {{"encode", "job_type", "1"}, "Archive\n", {}, 0, "2\n"},
    });
}

// Every code of every kind, and a few beyond each table, through encode
// and back through decode, plain and as JSON, over standard input.
TEST(Tool, EncodeAndDecodeFollowTheConvertersOfEveryKind)
{
    for (const auto &[kind, names] : expected_names()) {
        SCOPED_TRACE(kind);
        const std::map<int, std::string> named = qvtest::read_table(kind);
        ASSERT_FALSE(named.empty());
        std::vector<int> codes = {INT_MIN, INT_MAX};
        for (int code = named.begin()->first - 2; code <= named.rbegin()->first + 2; ++code)
            codes.push_back(code);
        std::string input;
        std::string texts;
        std::string literals;
        std::string numbers;
        for (const int code : codes) {
            const auto name = named.find(code);
            const std::string text =
                name != named.end() ? name->second : "UnknownValue " + std::to_string(code);
            input += std::to_string(code) + "\n";
            texts += text + "\n";
            literals += "\"" + text + "\"\n";
            numbers += std::to_string(code) + "\n";
        }
        const qvtest::Run plain = qvjson({"encode", kind}, input);
        EXPECT_EQ(plain.out, texts);
        const qvtest::Run json = qvjson({"encode", "--json", kind}, input);
        EXPECT_EQ(json.out, literals);
        EXPECT_EQ(qvjson({"decode", kind}, plain.out).out, numbers);
        const qvtest::Run back = qvjson({"decode", kind}, json.out);
        EXPECT_EQ(back.out, numbers);
        EXPECT_EQ(back.status, 0) << back.err;
    }
}

/* ---- The round of a job record --------------------------------------------- */

TEST(Tool, DemoRunsTheRoundOfAJobRecord)
{
    const std::string json = "{\"record\":{\"job_type\":\"Backup\",\"job_state\":\"Active\","
                             "\"start_time\":\"2013-06-01 12:00:00.250 UTC\"},"
                             "\"read_back\":{\"job_type\":0,\"job_state\":1,"
                             "\"start_time\":{\"tv_sec\":1370088000,\"tv_usec\":250000}}}\n";
    expect_runs({
        {{"demo"},
         "{\n"
         "  \"job_type\": \"Backup\",\n"
         "  \"job_state\": \"Active\",\n"
         "  \"start_time\": \"2013-06-01 12:00:00.250 UTC\"\n"
         "}\n"
         "job_type   = 0\n"
         "job_state  = 1\n"
         "start_time = 1370088000.250000\n",
         {},
         0},
        {{"demo", "--json"}, json, {}, 0},
        {{"--json", "demo"}, json, {}, 0},
    });
}

/* ---- Messages ----------------------------------------------------------------- */

TEST(Tool, MessagesQuoteAtMostEightyCharactersOfTheInput)
{
    const std::string long_name(std::size_t{100} * 1024, 'a');
    const std::string eighty(80, 'a');
    const std::string cut = "\xE2\x80\xA6";  // U+2026
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "\xC3\xA9";  // é
    std::string eighty_accents;
    for (int i = 0; i < 80; ++i)
        eighty_accents += "\xC3\xA9";
    expect_runs({
        {{"decode", "job_type", long_name},
         "\n",
         {"\"" + eighty + "\"" + cut + " (102400 bytes) is neither a name of job_type"},
         1},
        // Exactly 80 characters are not cut.
        {{"encode", "job_type", eighty}, "\n", {"\"" + eighty + "\" is not an integer"}, 1},
        {{"encode", "job_type", eighty + "b"},
         "\n",
         {"\"" + eighty + "\"" + cut + " (81 bytes) is not an integer"},
         1},
        // Characters, not bytes; an escape takes its room and is not split.
        {{"encode", "job_type", accents},
         "\n",
         {"\"" + eighty_accents + "\"" + cut + " (200 bytes) is not"},
         1},
        {{"encode", "job_type", std::string(30, '\x01')},
         "\n",
         {"\"" +
          [] {
              std::string escapes;
              for (int i = 0; i < 20; ++i)
                  escapes += "\\x01";
              return escapes;
          }() +
          "\"" + cut + " (30 bytes) is not"},
         1},
        {{"encode", "job_type", std::string(79, 'a') + "\"x"},
         "\n",
         {"\"" + std::string(79, 'a') + "\"" + cut + " (81 bytes)"},
         1},
    });

    // The message of a bad line of 100 KiB on standard input is short.
    const qvtest::Run run = qvjson({"encode", "job_type"}, long_name.substr(0, 60000) + "\n1\n");
    EXPECT_EQ(run.out, "\nArchive\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "qvjson: encode job_type: line 1: \"" + eighty + "\"" + cut +
                           " (60000 bytes) is not an integer\n");
}

// A line of standard input longer than 64 KiB is one bad line, quoted by
// its start and its length; the lines after it are still converted.  Its
// line feed does not count, nor a carriage return before it, nor does the
// end of the input stand for one.
TEST(Tool, ALineLongerThanTheLimitIsOneBadLine)
{
    const std::size_t limit = std::size_t{1} << 16U;
    const std::string eighty(80, 'a');
    const std::string cut = "\xE2\x80\xA6";
    const std::string too_long = " is longer than a line may be (65536 bytes)";
    // A carriage return before the line feed is dropped, also from the
    // length.
    const std::string at_limit =
        "line 1: \"" + eighty + "\"" + cut + " (65536 bytes) is neither a name";
    const std::string past_limit = "qvjson: decode job_state: line 1: \"" + eighty + "\"" + cut +
                                   " (65537 bytes)" + too_long + "\n";
    for (const char *end : {"\n", "\r\n"}) {
        // A line of size bytes, then Done, each with that end.
        const auto input = [end](std::size_t size) {
            std::string text(size, 'a');
            text.append(end).append("Done").append(end);
            return text;
        };
        expect_runs({
            {{"decode", "job_state"}, "\n3\n", {at_limit}, 1, input(limit)},
            {{"decode", "job_state"}, "\n3\n", {past_limit}, 1, input(limit + 1)},
        });
    }
    expect_runs({
        {{"encode", "--json", "job_type"},
         "\"Backup\"\nnull\n\"Archive\"\nnull\n",
         {"line 2: \"" + eighty + "\"" + cut + " (1000000 bytes)" + too_long,
          "line 4: \"" + std::string(80, 'b') + "\"" + cut + " (200000 bytes)" + too_long},
         1,
         "0\n" + std::string(1000000, 'a') + "\n1\n" + std::string(200000, 'b')},
        // Wherever the reads have cut the line.
        {{"parse-time"},
         "\n",
         {"line 1: \"" + eighty + "\"" + cut + " (70000 bytes)" + too_long + "\n"},
         1,
         std::string(70000, 'a') + "\r\n"},
        {{"encode", "job_type"},
         "\n\nArchive\n",
         {"line 1: \"" + eighty + "\"" + cut + " (131075 bytes)" + too_long + "\n",
          "line 2: \"" + eighty + "\"" + cut + " (200000 bytes)" + too_long + "\n"},
         1,
         // The return ends a block of the buffer's size, the feed starts
         // the next; the second line ends the input with a return.
         std::string(2 * (limit + 2) - 1, 'a') + "\r\n" + std::string(200000, 'a') + "\r\n1\r\n"},
        {{"encode", "job_type"},
         "\n",
         {"line 1: \"" + eighty + "\"" + cut + " (100000 bytes)" + too_long + "\n"},
         1,
         std::string(100000, 'a') + "\r"},
    });
}

// The tool keeps no more of a long line than its limit, whatever the
// length: a line of 64 MiB takes the memory of a short one, give or take
// a few MiB, where holding it would take 64 MiB or more.
TEST(Tool, MemoryStaysBoundedWhateverTheLengthOfALine)
{
    // The input from a file, so that the child forked from this process
    // does not start out with the line's memory.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), std::fclose);
    ASSERT_TRUE(file);
    const std::string mebibyte(std::size_t{1} << 20U, '7');
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(std::fwrite(mebibyte.data(), 1, mebibyte.size(), file.get()), mebibyte.size());
    ASSERT_NE(std::fputs("\n7\n", file.get()), EOF);
    ASSERT_EQ(std::fflush(file.get()), 0);
    const std::string path = "/proc/self/fd/" + std::to_string(fileno(file.get()));
    qvtest::Where from_file;
    from_file.in_path = path.c_str();
    for (const char *command : {"decode", "encode"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> args = {command, "job_type"};
        const qvtest::Run small = qvjson(args, "7\n");
        const qvtest::Run large = qvjson(args, {}, from_file);
        ASSERT_EQ(large.status, 1) << large.err;
        EXPECT_NE(large.err.find(" (67108864 bytes) is longer than a line may be"),
                  std::string::npos)
            << large.err;
        EXPECT_LT(large.max_resident_kib, small.max_resident_kib + 8L * 1024)
            << "short input: " << small.max_resident_kib << " KiB";
    }
}

// Printable UTF-8 as it stands; C0 and C1 controls, DEL and bytes that are
// not UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut sequences) as
// \xHH; quotes and backslashes with a backslash.
TEST(Tool, MessagesEscapeControlsAndBytesThatAreNotUtf8)
{
    const struct {
        std::string value;
        std::string shown;
    } cases[] = {
        {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\tb\rc\x1b[31m", "a\\x09b\\x0dc\\x1b[31m"},
        {"\x7f", "\\x7f"},
        {"\xC2\x85", "\\xc2\\x85"},
        {"\xC2\xA0", "\xC2\xA0"},
        {"\xff\xfe", "\\xff\\xfe"},
        {"\xC0\xAF", "\\xc0\\xaf"},
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xE2\x82", "\\xe2\\x82"},
        {"say \"hi\" \\", "say \\\"hi\\\" \\\\"},
        // Characters that would not show, or would reorder the line.
        {"\xEF\xBB\xBF"
         "2",
         "\\u{feff}2"},
        {"1\xE2\x80\xAE"
         "2",
         "1\\u{202e}2"},
        {"a\xE2\x80\x8B"
         "b\xC2\xAD"
         "c",
         "a\\u{200b}b\\u{ad}c"},
        {"\xEE\x80\x80\xEF\xBF\xBE\xF3\xA0\x81\x81", "\\u{e000}\\u{fffe}\\u{e0041}"},
        {"\xE2\x80\xA8", "\\u{2028}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        const qvtest::Run run = qvjson({"encode", "job_type", c.value});
        EXPECT_EQ(run.err, "qvjson: encode job_type: \"" + c.shown + "\" is not an integer\n");
    }
}

/* ---- Exit status -------------------------------------------------------------- */

TEST(Tool, AFailedWriteIsTroubleAndStopsTheToolAtOnce)
{
    qvtest::Where full;
    full.out_path = "/dev/full";
    const qvtest::Run run = qvjson({"encode", "job_type", "0"}, {}, full);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qvjson: cannot write standard output: No space left on device\n");

    // Far more lines than one block of output, then lines that do not
    // convert: their messages would show that the tool went on.
    std::string input;
    for (int i = 0; i < 100000; ++i)
        input += "1\n";
    input += "x\ny\n";
    const qvtest::Run stream = qvjson({"encode", "job_type"}, input, full);
    EXPECT_EQ(stream.status, 2);
    EXPECT_EQ(stream.err, "qvjson: cannot write standard output: No space left on device\n");
}

TEST(Tool, AFailedReadIsTroubleWithItsReason)
{
    qvtest::Where directory;
    directory.in_path = "/";
    const qvtest::Run run = qvjson({"encode", "job_type"}, {}, directory);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "qvjson: cannot read standard input: Is a directory\n");
}

// A line longer than the address space allowed is passed over within it.
// Sanitizers reserve far more address space than the limit leaves.
TEST(Tool, ALongLineFitsASmallAddressSpace)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a limit on the address space does not suit a sanitizer";
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a limit on the address space does not suit a sanitizer";
#  endif
#endif
    qvtest::Where limited;
    limited.address_space = std::size_t{32} << 20U;
    const qvtest::Run run = qvjson({"decode", "job_type"},
                                   std::string(std::size_t{48} << 20U, 'a') + "\nBackup", limited);
    EXPECT_EQ(run.out, "\n0\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(50331648 bytes) is longer than a line may be"), std::string::npos)
        << run.err;
}

TEST(Tool, ExitStatusTellsConvertedFromNotConvertedFromTrouble)
{
    expect_runs({
        {{"encode", "job_type", "0"}, "Backup\n", {}, 0},
        {{"encode", "job_type", "0", "x"}, "Backup\n\n", {"\"x\""}, 1},
        {{"encode", "no_kind", "0"}, "", {"unknown kind"}, 2},
        {{"encode", "--line-buffered", "job_type", "0"}, "Backup\n", {}, 0},
        {{"--line-buffered", "decode", "job_type", "Backup"}, "0\n", {}, 0},
    });
}

}  // namespace
