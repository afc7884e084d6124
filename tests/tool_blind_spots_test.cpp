// SPDX-License-Identifier: MIT
// The tool's records and field maps at the places where a rule has an edge
// that the other tests did not reach: a code at the very end of int, a
// status whose unknown-value form lies beyond int, lines of only white
// space, validate's summary with bad lines and findings at once, a PATH
// that holds '=', an index with a leading zero, two PATHs of different
// depth that meet, the order of RFC 6901's unescapes.  Each case is run
// through `qvjson record` or `qvjson validate` as a child process and held
// to its whole output, its exit status and the words of its messages
// that the README documents; whichever code implements the rule.
#include "run_program.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct EdgeCase {
    const char *what;
    std::vector<std::string> args;
    std::string input;
    std::string out;                // standard output, exactly
    std::vector<std::string> said;  // on standard error, each in this order
    int status;
};

void PrintTo(const EdgeCase &c, std::ostream *out)
{
    *out << c.what;
}

class Edges : public testing::TestWithParam<EdgeCase> {};

TEST_P(Edges, TheToolGivesTheRulesAnswer)
{
    const EdgeCase &c = GetParam();
    std::vector<std::string> argv = {QVJSON_TOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const qvtest::Run run = qvtest::run_program(argv, c.input);
    EXPECT_EQ(run.out, c.out) << "standard error: " << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string::size_type from = 0;
    for (const std::string &words : c.said) {
        const std::string::size_type at = run.err.find(words, from);
        ASSERT_NE(at, std::string::npos) << "no \"" << words << "\" in order in: " << run.err;
        from = at + words.size();
    }
    if (c.said.empty()) {
        EXPECT_EQ(qvtest::without_record_summary(c.args, run), "");
    }
}

constexpr char int_range[] = "is outside the range of int (-2147483648 to 2147483647)";
constexpr char low_bits[] = "the number lies outside int; the library keeps the low 32 bits of ";

INSTANTIATE_TEST_SUITE_P(
    Records, Edges,
    testing::Values(
        // The ends of int are codes; one past them is none.
        EdgeCase{
            "codes at the ends of int",
            {"record", "--encode", "--field", "s=job_state"},
            "{\"s\":2147483647}\n{\"s\":-2147483648}\n{\"s\":2147483648}\n{\"s\":-2147483649}\n",
            "{\"s\":\"UnknownValue 2147483647\"}\n{\"s\":\"UnknownValue -2147483648\"}\n"
            "{\"s\":2147483648}\n{\"s\":-2147483649}\n",
            {std::string("-:3: /s: 2147483648 ") + int_range,
             std::string("-:4: /s: -2147483649 ") + int_range},
            1},
        EdgeCase{"forms at the ends of int read back without a warning",
                 {"record", "--decode", "--field", "s=job_state"},
                 "{\"s\":\"UnknownValue 2147483647\"}\n{\"s\":\"UnknownValue -2147483648\"}\n",
                 "{\"s\":2147483647}\n{\"s\":-2147483648}\n",
                 {},
                 0},
        EdgeCase{"a form one past int keeps its low bits, with a warning",
                 {"record", "--decode", "--field", "s=job_state"},
                 "{\"s\":\"UnknownValue 2147483648\"}\n{\"s\":\"UnknownValue -2147483649\"}\n",
                 "{\"s\":-2147483648}\n{\"s\":2147483647}\n",
                 {std::string("-:1: /s: warning: \"UnknownValue 2147483648\": ") + low_bits +
                      "2147483648, and reads -2147483648",
                  std::string("-:2: /s: warning: \"UnknownValue -2147483649\": ") + low_bits +
                      "-2147483649, and reads 2147483647"},
                 0},
        // A status is valid as its message or the form of a code within
        // int; a form beyond int is neither.
        EdgeCase{"validate: a status form at the end of int and one beyond",
                 {"validate", "--field", "s=status"},
                 "{\"s\":\"UnknownValue 2147483647\"}\n{\"s\":\"UnknownValue 2147483648\"}\n"
                 "{\"s\":\"UnknownValue -2147483649\"}\n",
                 "-:2: /s: \"UnknownValue 2147483648\" is neither a status message nor an "
                 "unknown-value form\n"
                 "-:3: /s: \"UnknownValue -2147483649\" is neither a status message nor an "
                 "unknown-value form\n",
                 {"qvjson: validate: 3 records: 2 findings in 2 records, 0 bad lines"},
                 1},
        // A line of blanks alone is no record, whatever blanks they are: it
        // is written back as it is; a record with a form feed in it is a
        // bad line, as jansson reads JSON.
        EdgeCase{"record: lines of only white space are written back",
                 {"record", "--encode", "--field", "s=job_state"},
                 "\f\n\v\n \t\n\r\n\n{\"s\":1}\n",
                 "\f\n\v\n \t\n\n\n{\"s\":\"Active\"}\n",
                 {},
                 0},
        EdgeCase{"validate: lines of only white space are not records",
                 {"validate", "--field", "s=job_state"},
                 "\f\n{\"s\":\"Active\"}\n\v\n  \n",
                 "",
                 {"qvjson: validate: 1 record, every member valid (1 member checked)"},
                 0},
        EdgeCase{"record: a form feed inside a line makes it a bad line",
                 {"record", "--encode", "--field", "s=job_state"},
                 "{\"s\":1}\f\n",
                 "{\"s\":1}\f\n",
                 {"-:1: not a record"},
                 1},
        // The summary counts both.
        EdgeCase{"validate: findings and bad lines in one summary",
                 {"validate", "--field", "s=job_state"},
                 "{\"s\":\"Active\"}\nnot JSON\n{\"s\":\"Actve\"}\nnot JSON\n",
                 "-:2: not a record: a JSON object expected (column 1)\n"
                 "-:3: /s: \"Actve\" is not a name of job_state\n"
                 "-:4: not a record: a JSON object expected (column 1)\n",
                 {"qvjson: validate: 2 records: 1 finding in 1 record, 2 bad lines"},
                 1},
        EdgeCase{"validate: bad lines alone",
                 {"validate", "--field", "s=job_state"},
                 "{\"s\":\"Active\"}\nnot JSON\n",
                 "-:2: not a record: a JSON object expected (column 1)\n",
                 {"qvjson: validate: 1 record: 0 findings in 0 records, 1 bad line"},
                 1}));

INSTANTIATE_TEST_SUITE_P(
    FieldMaps, Edges,
    testing::Values(
        // --field PATH=KIND is split at the last '='.
        EdgeCase{"a PATH that holds '='",
                 {"record", "--encode", "--field", "a=b=job_state"},
                 "{\"a=b\":1,\"a\":2,\"b\":3}\n",
                 "{\"a=b\":\"Active\",\"a\":2,\"b\":3}\n",
                 {},
                 0},
        // A decimal index has no leading zero: "01" is no element of an
        // array, and the member "01" of an object.
        EdgeCase{"an index with a leading zero",
                 {"record", "--encode", "--require", "--field", "/jobs/01=job_state", "--field",
                  "/o/01=job_state"},
                 "{\"jobs\":[1,2],\"o\":{\"01\":1,\"1\":2}}\n",
                 "{\"jobs\":[1,2],\"o\":{\"01\":\"Active\",\"1\":2}}\n",
                 {"-:1: /jobs/01: absent"},
                 1},
        EdgeCase{"an index equal to the array's length is absent",
                 {"record", "--encode", "--require", "--field", "/a/2=job_state", "--field",
                  "/a/1=job_state"},
                 "{\"a\":[1,2]}\n",
                 "{\"a\":[1,\"Requeued\"]}\n",
                 {"-:1: /a/2: absent"},
                 1},
        // PATHs of different depth that meet reach different members: both
        // are converted, in the order given, each as it finds its member.
        EdgeCase{"a PATH and a longer one through it",
                 {"record", "--encode", "--field", "a=job_state", "--field", "/a/b=job_state"},
                 "{\"a\":{\"b\":1}}\n{\"a\":1}\n",
                 "{\"a\":{\"b\":\"Active\"}}\n{\"a\":\"Active\"}\n",
                 {"-:1: /a: an object is not a code"},
                 1},
        // "~01" is "~1": ~0 is undone last, and gives no "/".
        EdgeCase{"the order of the unescapes",
                 {"record", "--encode", "--field", "/~01=job_state", "--field", "/x~10=job_state"},
                 "{\"~1\":1,\"/\":2,\"~01\":3,\"x/0\":1,\"x~10\":2}\n",
                 "{\"~1\":\"Active\",\"/\":2,\"~01\":3,\"x/0\":\"Active\",\"x~10\":2}\n",
                 {},
                 0}));

}  // namespace
