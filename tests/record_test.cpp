// SPDX-License-Identifier: MIT
// qvjson record and qvjson validate end to end: tables of command lines and
// records, the output compared exactly, the messages searched for what they
// must say; a record set that goes one way and back; memory on a huge line.
#include "run_program.h"
#include "tool_runs.h"

#include <jansson.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;               // standard output, exactly
    std::vector<std::string> err;  // parts of standard error; none: it must be empty
    int status;
};

using qvtest::qvjson;

// The case as wide says where this build's time_t holds seconds; where it
// has 32 bits and does not, as narrow says, which is the tool's refusal.
Case where_time_t_holds(std::int64_t seconds, const Case &wide, const Case &narrow)
{
    return qvtest::time_t_holds(seconds) ? wide : narrow;
}

// The cases as the shared runner takes them.
void expect_runs(const std::vector<Case> &cases)
{
    std::vector<qvtest::ToolCase> runs;
    runs.reserve(cases.size());
    for (const Case &c : cases)
        runs.push_back({c.args, c.out, c.err, c.status, c.input});
    qvtest::expect_tool_runs(QVJSON_TOOL, runs);
}

// record in one direction with a map of two members, one of them nested
// and optional, as many of the records here lack it.
std::vector<std::string> job_map(const char *direction)
{
    return {
        "record", direction, "--field", "job_type=job_type", "--field", "/job/state=job_state?"};
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#  else
constexpr bool sanitized = false;
#  endif
#else
constexpr bool sanitized = false;
#endif

// A scratch file that a child process reads through /proc/self/fd, which
// names the same file there.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string &text) : file_(std::tmpfile(), std::fclose)
    {
        if (!file_ || std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size() ||
            std::fflush(file_.get()) != 0)
            throw std::runtime_error("cannot write a scratch file");
    }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fileno(file_.get())); }

  private:
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file_;
};

/* ---- record --------------------------------------------------------------- */

// The members the map names become texts; every other member keeps its
// value and its place, in jansson's spelling of numbers.
TEST(Record, EncodeConvertsTheNamedMembersAndKeepsTheRest)
{
    expect_runs({
        {job_map("--encode"),
         R"({"id":7,"job_type":0,"size":18446744073709551,"job":{"state":1,"pid":42}})"
         "\n",
         R"({"id":7,"job_type":"Backup","size":18446744073709551,"job":{"state":"Active","pid":42}})"
         "\n",
         {},
         0},
        // Every byte but the named value's as it came in: member order,
        // blanks, escapes, the spelling of numbers, integers of any size.
        {job_map("--encode"),
         R"({ "z" : 0.1, "job_type" : 99, "a" : [1e2, -0, 1.5, 9223372036854775807, 1E+22], "t" : "\u00e9\/" ,"n":18446744073709551616,"r":1e400})"
         "\n",
         R"({ "z" : 0.1, "job_type" : "UnknownValue 99", "a" : [1e2, -0, 1.5, 9223372036854775807, 1E+22], "t" : "\u00e9\/" ,"n":18446744073709551616,"r":1e400})"
         "\n",
         {},
         0},
        // --compact: as 1.2 wrote records, jansson's compact text.
        {with(job_map("--encode"), {"--compact"}),
         R"({ "z" : 0.1, "job_type" : 99, "a" : [1e2, -0, 1.5, 9223372036854775807], "t" : "\u00e9\/" })"
         "\n",
         R"({"z":0.10000000000000001,"job_type":"UnknownValue 99","a":[100.0,0,1.5,9223372036854775807],"t":"é/"})"
         "\n",
         {},
         0},
        {with(job_map("--decode"), {"--compact"}),
         R"({"job_type" : "Backup", "x" : 1E+22})"
         "\n",
         R"({"job_type":0,"x":1e22})"
         "\n",
         {},
         0},
        // Absent and null members are left alone; a step into a value that is
        // neither object nor array reaches nothing.
        {job_map("--encode"),
         "{\"job_type\":null}\n{\"job\":5}\n{}\n",
         "{\"job_type\":null}\n{\"job\":5}\n{}\n",
         {},
         0},
        // Every element of an array; a member named * of an object; pointer escapes.
        {{"record", "--encode", "--field", "/jobs/*/state=job_state", "--field", "/o/*=job_type",
          "--field", "/a~1b/c~0d=retry_reason"},
         R"({"jobs":[{"state":-4},{},{"state":5}],"o":{"*":1,"x":2},"a/b":{"c~d":-1}})"
         "\n",
         R"({"jobs":[{"state":"Deleted"},{},{"state":"Incomplete"}],"o":{"*":"Archive","x":2},"a/b":{"c~d":"Clear"}})"
         "\n",
         {},
         0},
        // An index, and * over an array of arrays.
        {{"record", "--encode", "--field", "/m/*/1=job_type", "--field", "/n/0=job_state"},
         "{\"m\":[[0,1],[2,3],[4]],\"n\":[1,2]}\n",
         "{\"m\":[[0,\"Archive\"],[2,\"Verify\"],[4]],\"n\":[\"Active\",2]}\n",
         {},
         0},
        // Times: whole seconds without a fraction, reals with as few digits
        // as keep the microseconds, or --precision; status messages.
        {{"record", "--encode", "--field", "t=time", "--field", "u=time", "--field", "v=time",
          "--field", "s=status", "--field", "x=status"},
         R"({"t":1370088000,"u":1370088000.25,"v":-0.5,"s":0,"x":-1})"
         "\n",
         R"({"t":"2013-06-01 12:00:00 UTC","u":"2013-06-01 12:00:00.25 UTC","v":"1969-12-31 23:59:59.5 UTC","s":"the requested operation succeeded","x":"UnknownValue -1"})"
         "\n",
         {},
         0},
        {{"record", "--encode", "--precision", "3", "--field", "t=time", "--field", "u=time"},
         "{\"t\":1370088000,\"u\":1370088000.123456}\n",
         "{\"t\":\"2013-06-01 12:00:00.000 UTC\",\"u\":\"2013-06-01 12:00:00.123 UTC\"}\n",
         {},
         0},
        // A real is taken to the nearest microsecond, never cut.
        {{"record", "--encode", "--field", "t=time"},
         "{\"t\":1370088000.0999999}\n{\"t\":1370088000.1234567}\n",
         "{\"t\":\"2013-06-01 12:00:00.1 UTC\"}\n{\"t\":\"2013-06-01 12:00:00.123457 UTC\"}\n",
         {"-:2: /t: warning: 1370088000.1234567 is not a whole number of microseconds; it is "
          "taken as 1370088000.123457"},
         0},
        // The years the reader takes back, -999 to 9999, convert without a
        // word; a text beyond them, which validate refuses, with a warning
        // as time gives it, and with --strict not at all.
        // Where time_t has 32 bits, none of them is a time_t.
        where_time_t_holds(
            253402300799,
            {{"record", "--encode", "--field", "t=time", "--field", "u=time"},
             "{\"t\":253402300799,\"u\":-93692592000}\n",
             "{\"t\":\"9999-12-31 23:59:59 UTC\",\"u\":\"-999-01-01 00:00:00 UTC\"}\n",
             {},
             0},
            {{"record", "--encode", "--field", "t=time", "--field", "u=time"},
             "{\"t\":253402300799,\"u\":-93692592000}\n",
             "{\"t\":253402300799,\"u\":-93692592000}\n",
             {"qvjson: -:1: /t: 253402300799 is outside the range of time_t\n",
              "qvjson: -:1: /u: -93692592000 is outside the range of time_t\n"},
             1}),
        where_time_t_holds(
            253402300800,
            {{"record", "--encode", "--field", "t=time", "--field", "u=time"},
             "{\"t\":253402300800,\"u\":-93692592001.0}\n",
             "{\"t\":\"10000-01-01 00:00:00 UTC\",\"u\":\"-1000-12-31 23:59:59 UTC\"}\n",
             {"qvjson: -:1: /t: warning: 253402300800 gives 10000-01-01 00:00:00 UTC, which does "
              "not "
              "read back: the reader takes the years -999 to 9999\n",
              "qvjson: -:1: /u: warning: -93692592001.0 gives -1000-12-31 23:59:59 UTC, which does "
              "not read back"},
             0},
            {{"record", "--encode", "--field", "t=time", "--field", "u=time"},
             "{\"t\":2147483648,\"u\":-2147483649.0}\n",
             "{\"t\":2147483648,\"u\":-2147483649.0}\n",
             {"qvjson: -:1: /t: 2147483648 is outside the range of time_t\n",
              "qvjson: -:1: /u: -2147483649.0 is outside the range of time_t\n"},
             1}),
        where_time_t_holds(1000000000000,
                           {{"record", "--encode", "--strict", "--field", "t=time"},
                            "{\"t\":1000000000000}\n{\"t\":0}\n",
                            "{\"t\":1000000000000}\n{\"t\":\"1970-01-01 00:00:00 UTC\"}\n",
                            {"qvjson: -:1: /t: 1000000000000 gives 33658-09-27 01:46:40 UTC, which "
                             "does not read back: the reader takes the years -999 to 9999 (refused "
                             "with --strict)\n"},
                            1},
                           {{"record", "--encode", "--strict", "--field", "t=time"},
                            "{\"t\":1000000000000}\n{\"t\":0}\n",
                            "{\"t\":1000000000000}\n{\"t\":\"1970-01-01 00:00:00 UTC\"}\n",
                            {"qvjson: -:1: /t: 1000000000000 is outside the range of time_t\n"},
                            1}),
    });
}

TEST(Record, DecodeReadsTextsAsDecodeAndParseTimeDo)
{
    expect_runs({
        {job_map("--decode"),
         R"({"job_type":"Backup","job":{"state":"Deleted"},"n":1})"
         "\n"
         R"({"job_type":"UnknownValue 99","job":{"state":"UnknownValue -7"}})"
         "\n",
         "{\"job_type\":0,\"job\":{\"state\":-4},\"n\":1}\n{\"job_type\":99,\"job\":{\"state\":-7}}"
         "\n",
         {},
         0},
        // Whole seconds as integers, others as the real nearest to them.
        {{"record", "--decode", "--field", "t=time", "--field", "u=time", "--field", "v=time",
          "--field", "s=status"},
         R"({"t":"2013-06-01 12:00:00 UTC","u":"2013-06-01 12:00:00.250 UTC","v":"1969-12-31 23:59:59.5 UTC","s":"the requested operation succeeded"})"
         "\n",
         R"({"t":1370088000,"u":1370088000.25,"v":-0.5,"s":"the requested operation succeeded"})"
         "\n",
         {},
         0},
        // The warnings of decode and parse-time; with --strict, refusals.
        {{"record", "--decode", "--field", "s=job_state", "--field", "t=time"},
         R"({"s":"UnknownValue 4294967297","t":"2013-02-30 00:00:00 UTC"})"
         "\n",
         "{\"s\":1,\"t\":1362182400}\n",
         {"-:1: /s: warning: \"UnknownValue 4294967297\": the number lies outside int",
          "-:1: /t: warning: \"2013-02-30 00:00:00 UTC\" says 2013-02-30 00:00:00"},
         0},
        {{"record", "--decode", "--strict", "--field", "s=job_state", "--field", "t=time"},
         R"({"s":"UnknownValue 4294967297","t":"2013-02-30 00:00:00 UTC"})"
         "\n",
         R"({"s":"UnknownValue 4294967297","t":"2013-02-30 00:00:00 UTC"})"
         "\n",
         {"(refused with --strict)"},
         1},
    });
}

// A member that does not convert is written unchanged and named by file,
// line and path; a bad line is written as it was; the tool goes on and
// exits with 1.
TEST(Record, WhatDoesNotConvertIsKeptAndReported)
{
    // A NUL byte after a number is no JSON: the lines are bad lines.
    static const char nul_after_number[] = "{\"job_type\":1\0}\n";
    static const char nuls_in_array[] = "{\"n\":[1\0,2.5\0]}\n";
    const std::string input = R"({"job_type":"Backup","job":{"state":2147483648}})"
                              "\n"
                              "not json\n"
                              "[1,2]\n"
                              "\n"
                              "{\"a\":1,\"a\":2}\n"
                              "{\"big\":18446744073709551616,\"job_type\":1}\r\n"
                              "{\"job_type\":\"Act\\u0000ive\",\"job_state\":1}\n"
                              "{\"job_type\":1.0}\n" +
                              std::string(nul_after_number, sizeof nul_after_number - 1) +
                              "{\"job_type\":1,\"job_type\":2}\n" +
                              std::string(nuls_in_array, sizeof nuls_in_array - 1);
    // Every line as it was, the carriage return dropped as lines are read;
    // the integer beyond 64 bits is kept, and the record converted.
    std::string as_written = input;
    as_written.erase(as_written.find('\r'), 1);
    const std::string code = "\"job_type\":1}";
    as_written.replace(as_written.find(code), code.size(), "\"job_type\":\"Archive\"}");
    expect_runs({
        {job_map("--encode"),
         input,
         as_written,
         {"qvjson: -:1: /job_type: \"Backup\" is not a code (an integer within int)\n",
          "qvjson: -:1: /job/state: 2147483648 is outside the range of int",
          "qvjson: -:2: not a record: a JSON object expected (column 1)\n",
          "qvjson: -:3: not a record: a JSON array, not an object (column 1)\n",
          "qvjson: -:7: /job_type: \"Act\\x00ive\" is not a code",
          "qvjson: -:8: /job_type: 1.0 is not a code (an integer within int)\n",
          "qvjson: -:9: not a record: a NUL byte (column 14)\n",
          "qvjson: -:10: /job_type: the member name \"job_type\" is given more than once",
          "qvjson: -:11: not a record: a NUL byte (column 8)\n"},
         1},
        {job_map("--decode"),
         "{\"job_type\":\"Actve\"}\n{\"job_type\":\"Act\\u0000ive\"}\n{\"job_type\":5}\n",
         "{\"job_type\":\"Actve\"}\n{\"job_type\":\"Act\\u0000ive\"}\n{\"job_type\":5}\n",
         {"qvjson: -:1: /job_type: \"Actve\" is not a name of job_type\n",
          "qvjson: -:2: /job_type: \"Act\\x00ive\" holds a NUL character (\\u0000), where the "
          "library's texts end\n",
          "qvjson: -:3: /job_type: 5 is not a string\n"},
         1},
        // --require: an absent or null member is a finding.
        {with(job_map("--encode"), {"--require"}),
         "{\"job_type\":null,\"job\":[]}\n",
         "{\"job_type\":null,\"job\":[]}\n",
         {"qvjson: -:1: /job_type: null\n", "qvjson: -:1: /job/state: absent\n"},
         1},
        // A time with a fraction beyond 2^33 s cannot be a real to the microsecond.
        // Where time_t has 32 bits, such a time is beyond it, and refused
        // as that.
        where_time_t_holds(
            8589934592,
            {{"record", "--decode", "--field", "t=time"},
             "{\"t\":\"9999-01-01 00:00:00.5 UTC\"}\n",
             "{\"t\":\"9999-01-01 00:00:00.5 UTC\"}\n",
             {"/t: \"9999-01-01 00:00:00.5 UTC\" has a fraction, and beyond 8589934592 s (2^33)"},
             1},
            {{"record", "--decode", "--field", "t=time"},
             "{\"t\":\"9999-01-01 00:00:00.5 UTC\"}\n{\"t\":\"2100-01-01 00:00:00 UTC\"}\n",
             "{\"t\":\"9999-01-01 00:00:00.5 UTC\"}\n{\"t\":\"2100-01-01 00:00:00 UTC\"}\n",
             {"-:1: /t: \"9999-01-01 00:00:00.5 UTC\" is a time beyond this machine's time_t",
              "-:2: /t: \"2100-01-01 00:00:00 UTC\" is a time beyond this machine's time_t"},
             1}),
        where_time_t_holds(
            8589934592,
            {{"record", "--encode", "--field", "t=time"},
             "{\"t\":9000000000.5}\n{\"t\":\"soon\"}\n{\"t\":1e300}\n",
             "{\"t\":9000000000.5}\n{\"t\":\"soon\"}\n{\"t\":1e300}\n",
             {"-:1: /t: 9000000000.5 has a fraction", "-:2: /t: \"soon\" is not a time in seconds",
              "-:3: /t: 1e300 is outside the range of time_t"},
             1},
            {{"record", "--encode", "--field", "t=time"},
             "{\"t\":9000000000.5}\n{\"t\":\"soon\"}\n{\"t\":1e300}\n",
             "{\"t\":9000000000.5}\n{\"t\":\"soon\"}\n{\"t\":1e300}\n",
             {"-:1: /t: 9000000000.5 is outside the range of time_t",
              "-:2: /t: \"soon\" is not a time in seconds",
              "-:3: /t: 1e300 is outside the range of time_t"},
             1}),
        // Reals at the ends of time_t, -2^63 and 2^63 (beyond it), as integers
        // there are: within it, they have no text; beyond, they are not times.
        // Where time_t has 32 bits, all are beyond it; its own ends, -2^31
        // and 2^31 - 1, have texts there.
        where_time_t_holds(
            INT64_MAX,
            {{"record", "--encode", "--field", "t=time"},
             "{\"t\":-9.2233720368547758e18}\n{\"t\":9.2233720368547748e18}\n"
             "{\"t\":9.2233720368547758e18}\n{\"t\":-9.2233720368547779e18}\n"
             "{\"t\":-9223372036854775808}\n",
             "{\"t\":-9.2233720368547758e18}\n{\"t\":9.2233720368547748e18}\n"
             "{\"t\":9.2233720368547758e18}\n{\"t\":-9.2233720368547779e18}\n"
             "{\"t\":-9223372036854775808}\n",
             {"-:1: /t: -9.2233720368547758e18 has no timestamp text",
              "-:2: /t: 9.2233720368547748e18 has no timestamp text",
              "-:3: /t: 9.2233720368547758e18 is outside the range of time_t",
              "-:4: /t: -9.2233720368547779e18 is outside the range of time_t",
              "-:5: /t: -9223372036854775808 has no timestamp text"},
             1},
            {{"record", "--encode", "--field", "t=time"},
             "{\"t\":-9.2233720368547758e18}\n{\"t\":9.2233720368547758e18}\n"
             "{\"t\":-2147483648.0}\n{\"t\":2147483647}\n{\"t\":2147483648}\n",
             "{\"t\":-9.2233720368547758e18}\n{\"t\":9.2233720368547758e18}\n"
             "{\"t\":\"1901-12-13 20:45:52 UTC\"}\n{\"t\":\"2038-01-19 03:14:07 UTC\"}\n"
             "{\"t\":2147483648}\n",
             {"-:1: /t: -9.2233720368547758e18 is outside the range of time_t",
              "-:2: /t: 9.2233720368547758e18 is outside the range of time_t",
              "-:5: /t: 2147483648 is outside the range of time_t"},
             1}),
    });
}

TEST(Record, UsageErrorsConvertNothing)
{
    const std::vector<std::string> field = {"--field", "a=job_type"};
    expect_runs({
        {{"record", "--encode"}, "{}\n", "", {"no field map"}, 2},
        {with({"record"}, field), "{}\n", "", {"one of --encode and --decode is needed"}, 2},
        {with({"record", "--encode", "--decode"}, field),
         "{}\n",
         "",
         {"--encode and --decode exclude each other"},
         2},
        {with({"record", "--decode", "--precision", "3"}, field),
         "{}\n",
         "",
         {"--precision applies to --encode"},
         2},
        {{"record", "--encode", "--field", "a"}, "", "", {"PATH=KIND expected"}, 2},
        {{"record", "--encode", "--field", "a=job_stat"}, "", "", {"unknown KIND \"job_stat\""}, 2},
        {{"record", "--encode", "--field", "=job_type"},
         "",
         "",
         {"would name the whole record"},
         2},
        {{"record", "--encode", "--field", "/a~2=job_type"}, "", "", {"neither ~0 nor ~1"}, 2},
        {{"record", "--encode", "--field", "a=job_type", "--field", "/a=job_state"},
         "",
         "",
         {"--field \"/a=job_state\": PATH \"/a\" is given twice (the other: --field "
          "\"a=job_type\")"},
         2},
        {{"record", "--encode", "--field", "/j/*/s=job_type", "--field", "/j/0/s=time"},
         "",
         "",
         {"may reach the member"},
         2},
        {{"record", "--encode", "--field"}, "", "", {"--field needs a value"}, 2},
        {{"record", "--encode", "--map", "/nonexistent/map.json"},
         "",
         "",
         {"--map: cannot read \"/nonexistent/map.json\""},
         2},
        {{"validate", "--encode", "--field", "a=job_type"},
         "",
         "",
         {"unknown option \"--encode\""},
         2},
    });
}

// Files are read in turn, - is standard input; one that cannot be read is
// trouble, reported before the tool goes on with the next.
TEST(Record, ReadsFilesInTurnAndGoesOnPastOneThatCannotBeRead)
{
    const ScratchFile file("\xEF\xBB\xBF{\"a\":1}\n{\"a\":\"x\"}");
    const std::string path = file.path();
    expect_runs({
        {{"record", "--encode", "--field", "a=job_type", path, "-", "/nonexistent", path},
         "{\"a\":2}\n",
         "{\"a\":\"Archive\"}\n{\"a\":\"x\"}\n{\"a\":\"Restore\"}\n{\"a\":\"Archive\"}\n{\"a\":"
         "\"x\"}"
         "\n",
         {path + ":2: /a: \"x\" is not a code", "cannot read \"/nonexistent\": No such file"},
         2},
        {{"validate", "--field", "a=job_type", "/"},
         "",
         "",
         {"cannot read \"/\": Is a directory"},
         2},
        // Files that open but fail when read: the files after them are read.
        {{"record", "--encode", "--field", "a=job_type", "/", path, "/proc/self/mem", "-"},
         "{\"a\":2}\n",
         "{\"a\":\"Archive\"}\n{\"a\":\"x\"}\n{\"a\":\"Restore\"}\n",
         {"cannot read \"/\": Is a directory", path + ":2: /a: \"x\" is not a code",
          "cannot read \"/proc/self/mem\": Input/output error"},
         2},
        {{"validate", "--field", "a=job_type", "/", "-"},
         "{\"a\":\"Backup\"}\n{\"a\":\"Bogus\"}\n",
         "-:2: /a: \"Bogus\" is not a name of job_type\n",
         {"cannot read \"/\": Is a directory", "validate: 2 records: 1 finding in 1 record"},
         2},
    });
}

// A map file names the fields, in its order; --field adds to it.
TEST(Record, AMapFileNamesTheFields)
{
    const ScratchFile map(
        R"({"job_type": "job_type", "/times/start": "time", "/jobs/*/s": "status"})");
    const std::string path = map.path();
    expect_runs({
        {{"record", "--encode", "--map", path, "--field", "x=host_type"},
         R"({"x":0,"jobs":[{"s":1}],"times":{"start":0},"job_type":3})"
         "\n",
         R"({"x":"UnknownValue 0","jobs":[{"s":"the operation ended with some files not processed"}],"times":{"start":"1970-01-01 00:00:00 UTC"},"job_type":"Verify"})"
         "\n",
         {},
         0},
        {{"record", "--encode", "--map=" + path, "--field", "job_type=job_state"},
         "",
         "",
         {"PATH \"job_type\" is given twice (the other: --map"},
         2},
    });
}

/* ---- validate -------------------------------------------------------------- */

TEST(Validate, FindsTheMembersThatAreNotWhatTheWritersWrite)
{
    const std::vector<std::string> map = {"validate", "--field", "s=job_state", "--field",
                                          "t=time",   "--field", "c=status"};
    expect_runs({
        {map,
         R"({"s":"Active","t":"2013-06-01 12:00:00.250 UTC","c":"UnknownValue 99"})"
         "\n"
         R"({"s":"UnknownValue 6","t":"2012-02-29 23:59:59 UTC","c":"the storage unit is full"})"
         "\n",
         "",
         {"qvjson: validate: 2 records, every member valid (6 members checked)\n"},
         0},
        {map,
         R"({"s":"UnknownValue 1","t":"2013-6-1 12:0:0 UTC","c":"UnknownValue 0"})"
         "\n"
         R"({"s":"Actve","t":"2013-02-29 00:00:00 UTC","c":"nonsense"})"
         "\n"
         R"({"s":"UnknownValue 07","t":"2013-06-01 12:00:00.1234567 UTC"})"
         "\n"
         "oops\n",
         "-:1: /s: \"UnknownValue 1\" is not as the writers write it: they write job_state 1 as "
         "\"Active\"\n"
         "-:1: /t: \"2013-6-1 12:0:0 UTC\" is not as the writers write it: they write the time as "
         "\"2013-06-01 12:00:00 UTC\"\n"
         "-:1: /c: \"UnknownValue 0\" is not as the writers write it: they write status 0 as "
         "\"the requested operation succeeded\"\n"
         "-:2: /s: \"Actve\" is not a name of job_state\n"
         "-:2: /t: \"2013-02-29 00:00:00 UTC\" is not as the writers write it: they write the "
         "time as \"2013-03-01 00:00:00 UTC\"\n"
         "-:2: /c: \"nonsense\" is neither a status message nor an unknown-value form\n"
         "-:3: /s: \"UnknownValue 07\" is not as the writers write it: they write job_state 7 as "
         "\"UnknownValue 7\"\n"
         "-:3: /t: \"2013-06-01 12:00:00.1234567 UTC\" is not as the writers write it: they "
         "write the time as \"2013-06-01 12:00:00.123456 UTC\"\n"
         "-:4: not a record: a JSON object expected (column 1)\n",
         {"qvjson: validate: 3 records: 8 findings in 3 records, 1 bad line\n"},
         1},
        // A valid text of a time past 2038 is valid everywhere; where time_t
        // has 32 bits the library cannot read it, and that is the finding,
        // never a text of a wrapped time.
        where_time_t_holds(4102444800,
                           {{"validate", "--field", "t=time"},
                            "{\"t\":\"2100-01-01 00:00:00 UTC\"}\n",
                            "",
                            {"qvjson: validate: 1 record, every member valid (1 member checked)\n"},
                            0},
                           {{"validate", "--field", "t=time"},
                            "{\"t\":\"2100-01-01 00:00:00 UTC\"}\n",
                            "-:1: /t: \"2100-01-01 00:00:00 UTC\" is a time beyond this machine's "
                            "time_t of 32 bits (1901-12-13 20:45:52 to 2038-01-19 03:14:07 UTC)\n",
                            {"qvjson: validate: 1 record: 1 finding in 1 record"},
                            1}),
        {{"validate", "--json", "--require", "--field", "/j/*/s=job_state"},
         "{\"j\":[{\"s\":\"Active\"},{\"s\":\"Actve\"},{}]}\n[]\n",
         R"({"file":"-","line":1,"path":"/j/1/s","value":"Actve","category":"not-a-name","message":"\"Actve\" is not a name of job_state"})"
         "\n"
         R"({"file":"-","line":1,"path":"/j/2/s","category":"absent","message":"absent"})"
         "\n"
         R"x({"file":"-","line":2,"category":"bad-line","message":"not a record: a JSON array, not an object (column 1)"})x"
         "\n"
         // The summary after the findings, where they go, and nothing on
         // standard error.
         R"({"summary":{"records":1,"members":2,"findings":2,"failed_records":1,"warnings":0,"bad_lines":1,"unmatched_paths":0}})"
         "\n",
         {},
         1},
    });
}

/* ---- One way and back -------------------------------------------------------- */

std::string dumped(json_t *record)
{
    char *const text = json_dumps(record, JSON_COMPACT | JSON_PRESERVE_ORDER);
    std::string line = text != nullptr ? text : "";
    std::free(text);
    json_decref(record);
    return line + "\n";
}

// A PATH that reached no member of any record of the run fails it, at the
// end, unless its KIND is marked optional; one that reached a member in
// any record, a null one included, or in any FILE, is matched.
TEST(Validate, APathThatMatchesNothingFailsTheRun)
{
    const std::string records =
        "{\"policy\":{\"type\":\"Standard\"},\"jobs\":[{\"state\":\"Done\"}]}\n{\"end\":null}\n";
    const std::string misspelt = "policy/type: matched no member in any record (--field "
                                 "\"policy/type=policy_type\"; KIND? marks it optional)\n";
    const ScratchFile other("{\"late\":\"Done\"}\n");
    expect_runs({
        // A PATH without its leading "/": a warning says how it is read,
        // and the run fails where it matched nothing.
        {{"validate", "--field", "policy/type=policy_type", "--field", "/jobs/*/state=job_state"},
         records,
         misspelt,
         {"warning: PATH \"policy/type\" does not start with \"/\"",
          "validate: 2 records: 0 findings in 0 records, 0 bad lines, 1 path never matched"},
         1},
        {{"validate", "--field", "/states/01=job_state", "--field", "/jobs/*/state=job_state",
          "--field", "end=time"},
         records,
         "/states/01: matched no member in any record (--field \"/states/01=job_state\"; KIND? "
         "marks it optional)\n",
         {"1 path never matched"},
         1},
        {{"validate", "--json", "--field", "/states/01=job_state"},
         records,
         "{\"path\":\"/states/01\",\"category\":\"unmatched\",\"message\":\"matched no member in "
         "any record (--field \\\"/states/01=job_state\\\"; KIND? marks it optional)\"}\n"
         R"({"summary":{"records":2,"members":0,"findings":0,"failed_records":0,"warnings":0,"bad_lines":0,"unmatched_paths":1}})"
         "\n",
         {},
         1},
        // Marked optional.
        {{"validate", "--field", "/states/01=job_state?", "--field", "/jobs/*/state=job_state"},
         records,
         "",
         {"validate: 2 records, every member valid (1 member checked)"},
         0},
        // Matched in the second FILE only; a null member is matched.
        {{"validate", "--field", "late=job_state", "--field", "end=time", "-", other.path()},
         records,
         "",
         {"every member valid (1 member checked)"},
         0},
        // No record at all: nothing was checked.
        {{"validate", "--field", "a=job_state"},
         "",
         "a: matched no member in any record (--field \"a=job_state\"; KIND? marks it optional)\n",
         {"validate: 0 records: 0 findings in 0 records, 0 bad lines, 1 path never matched"},
         1},
        // record converts what it can, and reports on standard error.
        {{"record", "--encode", "--field", "/job/state=job_state", "--field", "n=job_type"},
         "{\"n\":0}\n",
         "{\"n\":\"Backup\"}\n",
         {"qvjson: /job/state: matched no member in any record (--field \"/job/state=job_state\"; "
          "KIND? marks it optional)"},
         1},
    });
}

// One summary for both commands, the same counts in text and as JSON;
// --max-findings and --quiet cut what is written, never what is counted
// nor the exit status.
TEST(Record, BothCommandsSumUpAndCutTheirFindingsWhenAsked)
{
    // A warning, a finding, a bad line, a finding: in the record's order.
    const std::string input = "{\"s\":\"UnknownValue 4294967297\",\"t\":1}\nx\n{\"s\":2}\n";
    const std::vector<std::string> decode = {"record",      "--decode", "--field",
                                             "s=job_state", "--field",  "t=job_type"};
    const std::string out = "{\"s\":1,\"t\":1}\nx\n{\"s\":2}\n";
    const std::string low_bits =
        R"({"file":"-","line":1,"path":"/s","value":"UnknownValue 4294967297","category":"low-bits","written":1,"message":"\"UnknownValue 4294967297\": the number lies outside int; the library keeps the low 32 bits of 4294967297, and reads 1"})"
        "\n";
    const std::string not_a_string =
        R"({"file":"-","line":1,"path":"/t","value":1,"category":"not-a-string","message":"1 is not a string"})"
        "\n";
    const std::string summary =
        R"({"summary":{"records":2,"members":3,"findings":2,"failed_records":2,"warnings":1,"bad_lines":1,"unmatched_paths":0}})"
        "\n";
    const std::string text_summary =
        "qvjson: record: 2 records: 2 findings in 2 records, 1 bad line, 1 warning\n";
    std::string first_two = low_bits;
    first_two += not_a_string;
    first_two += summary;
    for (const auto &[more, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--json", "--max-findings", "2"}, first_two},
             {{"--json", "--quiet"}, summary},
             {{"--max-findings", "0"}, text_summary},
             {{"--quiet", "--max-findings", "99999999999999999999999"}, text_summary},
             {{"--max-findings", "1"},
              "qvjson: -:1: /s: warning: \"UnknownValue 4294967297\": the number lies outside int; "
              "the library keeps the low 32 bits of 4294967297, and reads 1\n" +
                  text_summary},
         }) {
        SCOPED_TRACE(more.front());
        const qvtest::Run run = qvjson(with(decode, more), input);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.status, 1);
    }
    // validate: the JSON summary after the findings on standard output.
    const std::vector<std::string> validate = {"validate", "--field", "s=job_state"};
    expect_runs({
        {with(validate, {"--json", "--max-findings", "1"}),
         "{\"s\":\"Actve\"}\n{\"s\":\"Done\"}\n{\"s\":3}\n",
         R"({"file":"-","line":1,"path":"/s","value":"Actve","category":"not-a-name","message":"\"Actve\" is not a name of job_state"})"
         "\n"
         R"({"summary":{"records":3,"members":3,"findings":2,"failed_records":2,"warnings":0,"bad_lines":0,"unmatched_paths":0}})"
         "\n",
         {},
         1},
        {with(validate, {"--quiet"}),
         "{\"s\":\"Actve\"}\n",
         "",
         {"qvjson: validate: 1 record: 1 finding in 1 record, 0 bad lines\n"},
         1},
        // A path never matched is a finding that the limit cuts too.
        {with(validate, {"--quiet", "--field", "u=job_state"}),
         "{\"s\":\"Done\"}\n",
         "",
         {"qvjson: validate: 1 record: 0 findings in 0 records, 0 bad lines, 1 path never "
          "matched\n"},
         1},
        {with(validate, {"--quiet"}),
         "{\"s\":\"Done\"}\n",
         "",
         {"qvjson: validate: 1 record, every member valid (1 member checked)\n"},
         0},
        {with(validate, {"--max-findings", "x"}),
         "",
         "",
         {"--max-findings: \"x\" is not a number"},
         2},
        {with(validate, {"--max-findings", "-1"}),
         "",
         "",
         {"--max-findings: \"-1\" is not a number"},
         2},
        {with(validate, {"--max-findings", "+1"}),
         "",
         "",
         {"--max-findings: \"+1\" is not a number"},
         2},
    });
}

// --jobs N writes what one job writes, byte for byte, standard output and
// standard error apart and merged: records, findings, bad lines, blank
// lines and lines too long to hold, over several files.
TEST(Record, JobsWriteWhatOneJobWrites)
{
    std::mt19937 random(31);
    std::string text;
    for (int i = 0; i < 30000; ++i) {
        const auto kind = random() % 1000;
        if (kind < 2) {
            text +=
                "{\"s\":\"" + std::string((std::size_t{1} << 20U) + random() % 999, '7') + "\"}";
        } else if (kind < 12) {
            text += "not JSON \x1b";
        } else if (kind < 25) {
            text += kind % 2 == 0 ? "" : " \r";
        } else if (kind < 100) {
            text += "{\"s\":\"Actve\",\"t\":" + std::to_string(i) + "}";
        } else {
            text += "{\"s\":" + std::to_string(static_cast<long>(random() % 12) - 5) +
                    ",\"t\":" + std::to_string(i) + ".5,\"u\":{\"v\":\"x\"}}";
        }
        text += '\n';
    }
    const ScratchFile first(text);
    const ScratchFile second(text.substr(text.size() / 3));
    const std::vector<std::string> map = {"--field", "s=job_state",   "--field", "t=time",
                                          "--field", "/u/v=job_type", "--field", "w=time"};
    const std::vector<std::vector<std::string>> commands = {
        {"record", "--encode"},
        {"record", "--decode", "--json"},
        {"validate"},
        {"validate", "--json", "--max-findings", "5000"},
    };
    for (const std::vector<std::string> &command : commands) {
        const std::vector<std::string> args =
            with(with(command, map), {first.path(), second.path()});
        const qvtest::Run one = qvjson(with(args, {"--jobs", "1"}));
        ASSERT_EQ(one.status, 1) << one.err.substr(0, 500);
        ASSERT_GT(one.out.size() + one.err.size(), std::size_t{100000});
        for (const char *jobs : {"4", "3", "0"}) {
            SCOPED_TRACE(command.back() + " --jobs " + jobs);
            const qvtest::Run many = qvjson(with(args, {"--jobs", jobs}));
            EXPECT_EQ(many.status, one.status);
            EXPECT_TRUE(many.out == one.out) << "standard output differs";
            EXPECT_TRUE(many.err == one.err) << "standard error differs";
        }
        qvtest::Where merged;
        merged.merge_err = true;
        const qvtest::Run one_merged = qvjson(args, {}, merged);
        const qvtest::Run many_merged = qvjson(with(args, {"--jobs", "4"}), {}, merged);
        EXPECT_TRUE(one_merged.out == many_merged.out) << "the merged streams differ";
    }
    // Standard input too, and the usage errors.
    const qvtest::Run piped = qvjson({"validate", "--jobs", "2", "--field", "s=job_state?"}, text);
    EXPECT_EQ(piped.out, qvjson({"validate", "--field", "s=job_state?"}, text).out);
    expect_runs({
        {{"validate", "--jobs", "x", "--field", "s=job_state"},
         "",
         "",
         {"--jobs: \"x\" is not a number of jobs"},
         2},
        {{"validate", "--jobs", "1025", "--field", "s=job_state"},
         "",
         "",
         {"--jobs: \"1025\" is not a number of jobs (0 for every core, at most 1024)"},
         2},
        {{"validate", "--jobs", "-1", "--field", "s=job_state"}, "", "", {"--jobs: \"-1\""}, 2},
    });
}

// Random records of codes (named and not, every kind the map names) and
// times (whole and with microseconds, before and after the epoch) go to
// texts, are valid, and come back byte for byte; the texts of a set written
// at precision 3 come back from their codes and seconds at precision 3.
TEST(Record, ARecordSetComesBackFromItsTexts)
{
    std::mt19937_64 random(20130601);
    const std::vector<std::string> kinds = {"job_type", "job_state", "retry_reason", "host_type"};
    std::vector<std::string> map;
    for (const std::string &kind : kinds)
        map.insert(map.end(), {"--field", std::string("/").append(kind).append("=").append(kind)});
    map.insert(map.end(), {"--field", "/times/*=time", "--field", "status=status?"});

    std::string records;
    // Within 2^33 s, as far as this build's time_t reaches.
    std::uniform_int_distribution<long long> seconds(qvtest::clip_to_time_t(-8589934591LL),
                                                     qvtest::clip_to_time_t(8589934591LL));
    std::uniform_int_distribution<int> small(-6, 40);
    std::uniform_int_distribution<long long> any_int(INT_MIN, INT_MAX);
    for (int i = 0; i < 2000; ++i) {
        json_t *const record = json_object();
        json_object_set_new(record, "id", json_integer(i));
        for (const std::string &kind : kinds) {
            const long long code = i % 7 == 0 ? any_int(random) : small(random);
            json_object_set_new(record, kind.c_str(), json_integer(code));
        }
        // The times as the engine writes a decoded one: an integer, and
        // the shortest real, the six-digit fraction without its trailing
        // zeros (no shorter text reads as that double below 2^33 s).  The
        // first seconds of the year 0, or of time_t where it has 32 bits.
        const long long first = qvtest::time_t_holds(-62167219200LL)
                                    ? -62167219200LL
                                    : qvtest::clip_to_time_t(INT64_MIN);
        const long long whole = i % 5 == 0 ? first + i : seconds(random);
        const long long microseconds = static_cast<long long>(random() % 1000000U);
        char real[48];
        static_cast<void>(
            std::snprintf(real, sizeof real, "%lld.%06lld", seconds(random), microseconds));
        std::string shortest = real;
        shortest.erase(shortest.find_last_not_of('0') + 1);
        if (shortest.back() == '.')
            shortest.pop_back();
        json_object_set_new(record, "times", json_string("@"));
        json_object_set_new(record, "size", json_integer(LLONG_MAX - i));
        std::string line = dumped(record);
        line.replace(line.find("\"@\""), 3, "[" + std::to_string(whole) + "," + shortest + "]");
        records += line;
    }

    const qvtest::Run texts = qvjson(with({"record", "--encode"}, map), records);
    ASSERT_EQ(texts.status, 0) << texts.err.substr(0, 2000);
    const qvtest::Run valid = qvjson(with({"validate"}, map), texts.out);
    EXPECT_EQ(valid.status, 0) << valid.out.substr(0, 2000);
    EXPECT_EQ(valid.out, "");
    std::vector<std::string> decode_map = {"record", "--decode"};
    decode_map.insert(decode_map.end(), map.begin(), map.end() - 2);  // status is one way
    const qvtest::Run back = qvjson(decode_map, texts.out);
    ASSERT_EQ(back.status, 0) << back.err.substr(0, 2000);
    std::string expected = records;  // status members are not in the records
    EXPECT_TRUE(back.out == expected) << "the records did not come back as they were";

    // Texts with three fraction digits, and back from what they read.
    const qvtest::Run three =
        qvjson(with({"record", "--encode", "--precision", "3"}, map), records);
    ASSERT_EQ(three.status, 0);
    const qvtest::Run read = qvjson(decode_map, three.out);
    ASSERT_EQ(read.status, 0);
    const qvtest::Run again =
        qvjson(with({"record", "--encode", "--precision", "3"}, map), read.out);
    EXPECT_TRUE(again.out == three.out) << "the texts did not come back as they were";
}

/* ---- Memory ---------------------------------------------------------------- */

// A line far beyond the record limit goes through without being kept: it
// adds nothing to the memory of a run without it.  A record at the limit
// takes memory bounded by it (without a sanitizer, whose shadow memory
// grows with what the tool allocates).
TEST(Record, MemoryStaysBoundedOnAHugeLine)
{
    // A record just within the limit: half a million small values.
    std::string at_limit = "{\"b\":[0";
    while (at_limit.size() < (std::size_t{1} << 20U) - 8)
        at_limit += ",0";
    at_limit += "]}\n";
    const ScratchFile limit_only(at_limit);
    const ScratchFile huge("{\"a\":\"" + std::string(std::size_t{64} << 20U, '7') + "\"}\n" +
                           at_limit);
    for (const bool validating : {false, true}) {
        SCOPED_TRACE(validating ? "validate" : "record");
        const std::vector<std::string> map =
            validating ? std::vector<std::string>{"validate", "--field", "a=job_type?"}
                       : std::vector<std::string>{"record", "--encode", "--field", "a=job_type?"};
        // The records out of the way; validate writes only its findings.
        qvtest::Where where;
        if (!validating)
            where.out_path = "/dev/null";
        const qvtest::Run small = qvjson(map, "{}\n");
        const qvtest::Run limit = qvjson(with(map, {limit_only.path()}), {}, where);
        const qvtest::Run large = qvjson(with(map, {huge.path()}), {}, where);
        EXPECT_EQ(limit.status, 0) << limit.err;
        ASSERT_EQ(large.status, 1) << large.err;
        const std::string &findings = validating ? large.out : large.err;
        EXPECT_NE(findings.find("\xE2\x80\xA6 (67108872 bytes) is longer than a record may be "
                                "(1048576 bytes)"),
                  std::string::npos)
            << findings;
        EXPECT_LT(large.max_resident_kib, limit.max_resident_kib + 8L * 1024)
            << "the record at the limit alone: " << limit.max_resident_kib << " KiB";
        if (!sanitized) {
            EXPECT_LT(limit.max_resident_kib, small.max_resident_kib + 96L * 1024)
                << "a short record: " << small.max_resident_kib << " KiB";
        }
    }
}

// A line longer than a record may be goes through record as it was, byte
// for byte, with its finding: never dropped, never written empty.  A
// carriage return before its line feed (or the input's end) is dropped as
// from every line; the ones within it, some of them at the end of a block
// of input, are kept.
TEST(Record, ALongLineGoesThroughAsItWas)
{
    for (const std::size_t length : {(std::size_t{1} << 20U) + 1, (std::size_t{3} << 20U) + 17}) {
        for (const std::string unit : {"q", "q\r"}) {
            for (const std::string end : {"\n", "\r\n", ""}) {
                SCOPED_TRACE(std::to_string(length) + " bytes of " + std::to_string(unit.size()) +
                             "-byte units, then " + std::to_string(end.size()) + " bytes");
                std::string line = "{\"a\":\"";
                while (line.size() < length)
                    line += unit;
                line += "\"}";
                const std::string next = end.empty() ? "" : "{\"a\":1}\n";
                std::string expected = line;
                expected += "\n";
                expected += end.empty() ? "" : "{\"a\":\"Archive\"}\n";
                std::string input = line;
                input += end;
                input += next;
                const qvtest::Run run =
                    qvjson({"record", "--encode", "--field", "a=job_type"}, input);
                EXPECT_EQ(run.status, 1);
                EXPECT_TRUE(run.out == expected) << "the line did not go through as it was";
                EXPECT_NE(run.err.find("qvjson: -:1: "), std::string::npos)
                    << run.err.substr(0, 400);
                EXPECT_NE(run.err.find("1048576"), std::string::npos) << run.err.substr(0, 400);
                const qvtest::Run valid =
                    qvjson({"validate", "--json", "--field", "a=job_type"}, input);
                EXPECT_EQ(valid.status, 1);
                EXPECT_NE(valid.out.find("\"category\":\"too-long\""), std::string::npos)
                    << valid.out.substr(0, 400);
            }
        }
    }
}

TEST(Names, StatusListsTheCodesThatHaveAMessage)
{
    const qvtest::Run run = qvjson({"names", "status"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.substr(0, 36), "0\tthe requested operation succeeded\n");
    EXPECT_NE(run.out.find("\n13\tthe request was denied: permission is missing\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("\n14\t"), std::string::npos);
    const qvtest::Run json = qvjson({"names", "--json", "status"});
    EXPECT_EQ(json.out.substr(0, 53),
              "{\"code\":0,\"name\":\"the requested operation succeeded\"}");
}

}  // namespace
