// SPDX-License-Identifier: MIT
// The tool under allocation failure: for each command line, the Nth
// allocation, jansson's or the tool's own, fails, for N = 1, 2, ... until N
// passes the last (allocations_to_fail).  Every run in which one failed,
// usage errors included, must say "out of memory" and exit with 2,
// having printed no more than the first complete lines, and the first
// messages, of a run without failure: never a wrong or a broken result,
// never another message.
#include "run_program.h"
#include "sanitizer_new.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct FaultCase {
    std::vector<std::string> args;
    std::string input = {};
};

struct FaultRun {
    qvtest::Run run;
    long allocations = 0;  // asked for
};

// The tool with its Nth allocation failing; 0 for none.
FaultRun run_failing(const FaultCase &c, long n)
{
    std::vector<std::string> argv = {QVJSON_TOOL_FAULTS};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    setenv("QVJSON_FAIL_ALLOCATION", std::to_string(n).c_str(), 1);
    FaultRun result{qvtest::run_program(argv, c.input)};
    unsetenv("QVJSON_FAIL_ALLOCATION");
    // The count is the last line of standard error.
    std::string &err = result.run.err;
    const std::string tag = "qvjson-faults: ";
    const std::string::size_type at = err.rfind(tag);
    if (at == std::string::npos || err.back() != '\n')
        throw std::runtime_error("the tool gave no count of allocations: " + err);
    result.allocations = std::stol(err.substr(at + tag.size()));
    err.erase(at);
    return result;
}

// Every allocation of the first 1024, where each command sets out, and of
// the last 1024, where its output is dumped and written (the schema's, the
// longest, asks for some 84000 allocations, and its dump for the last 111
// of them), and a spread of 128 between.
std::vector<long> allocations_to_fail(long total)
{
    constexpr long first = 1024;
    constexpr long last = 1024;
    constexpr long spread = 128;
    std::vector<long> n;
    for (long i = 1; i <= total; ++i) {
        if (i <= first || i > total - last ||
            (i - first) % ((total - first - last) / spread + 1) == 0)
            n.push_back(i);
    }
    return n;
}

// The command line, for gtest's messages.
void PrintTo(const FaultCase &c, std::ostream *out)
{
    *out << "qvjson";
    for (const std::string &arg : c.args)
        *out << " '" << arg << "'";
}

// A test's name: the command (its first argument that is no option) and
// the case's place in the list.
std::string case_name(const ::testing::TestParamInfo<FaultCase> &info)
{
    const std::vector<std::string> &args = info.param.args;
    std::string name = args.front();
    for (const std::string &arg : args) {
        if (arg.front() != '-') {
            name = arg;
            break;
        }
    }
    for (char &c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            c = '_';
    }
    return name + "_" + std::to_string(info.index);
}

class ToolFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ToolFaults, AFailedAllocationIsMemoryExhaustedAndNothingWrongIsPrinted)
{
    if constexpr (QVTEST_RUNTIME_REPLACES_NEW != 0) {
        GTEST_SKIP() << "this build's sanitizer runtime defines operator new, which the tool's "
                        "copy for these tests then cannot replace: the default and asan builds "
                        "fail the tool's allocations";
    }
    const FaultCase &c = GetParam();
    const FaultRun whole = run_failing(c, 0);
    ASSERT_GT(whole.allocations, 0);
    const std::string end = "qvjson: out of memory\n";
    for (const long n : allocations_to_fail(whole.allocations)) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " of " +
                     std::to_string(whole.allocations));
        const qvtest::Run run = run_failing(c, n).run;
        EXPECT_EQ(run.status, 2);
        ASSERT_GE(run.err.size(), end.size()) << run.err;
        const std::size_t before = run.err.size() - end.size();
        EXPECT_EQ(run.err.substr(before), end) << run.err;
        // The messages before it are those of a run without failure.
        EXPECT_EQ(whole.run.err.compare(0, before, run.err, 0, before), 0) << run.err;
        EXPECT_EQ(whole.run.out.compare(0, run.out.size(), run.out), 0) << run.out;
        EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ToolFaults,
    ::testing::Values(
        FaultCase{{"kinds", "--json"}}, FaultCase{{"names", "--json", "job_state"}},
        FaultCase{{"--json", "names", "retry_reason"}},
        FaultCase{{"encode", "--json", "job_state", "1", "99"}},
        FaultCase{{"decode", "job_state", "Active", "\"\\u0044one\"", "UnknownValue 7"}},
        FaultCase{{"decode", "job_state"}, "\"Active\"\n\"Don\\u0065\"\n"},
        FaultCase{{"time", "1370088000.25", "--precision", "3"}},
        FaultCase{{"parse-time", "2013-06-01 12:00:00.5 UTC", "2013-02-30 00:00:00 UTC"}},
        FaultCase{{"status", "0", "1", "-1"}}, FaultCase{{"status", "--json", "0"}},
        FaultCase{{"demo"}}, FaultCase{{"demo", "--json"}}, FaultCase{{"schema"}},
        FaultCase{{"names", "status"}},
        FaultCase{
            {"record", "--encode", "--field", "/j/*/s=job_state", "--field", "t=time"},
            "{\"j\":[{\"s\":1},{\"s\":\"x\"}],\"t\":1.5,\"n\":[1,{\"a\":null}]}\nno\n{\"t\":0}\n"},
        FaultCase{{"record", "--encode", "--compact", "--field", "/j/*/s=job_state"},
                  "{\"j\":[{\"s\":1}],\"x\":0.1,\"y\":\"\\u00e9\"}\n{\"j\":2}\n"},
        FaultCase{{"record", "--decode", "--field", "s=job_state", "--field", "t=time"},
                  "{\"s\":\"Active\",\"t\":\"2013-02-30 00:00:00.5 UTC\"}\n{\"s\":\"x\"}\n"},
        FaultCase{{"validate", "--json", "--field", "s=status", "--field", "t=time"},
                  "{\"s\":\"UnknownValue 0\",\"t\":\"2013-6-1 12:0:0 UTC\"}\n[]\n"},
        // Usage errors: their messages, too, are made in memory.
        FaultCase{{"encode", "job_stat", "1"}}, FaultCase{{"bogus"}},
        FaultCase{{"time", "--precision", "x", "1"}}, FaultCase{{"help", "bogus"}},
        FaultCase{{"record", "--encode", "--field"}},
        // Compressed input, and the schema of a record.
        FaultCase{{"record", "--encode", "--field", "s=job_state"},
                  qvtest::gzipped("{\"s\":1}\n{\"s\":\"x\"}\n")},
        FaultCase{{"schema", "--field", "/j/*/s=job_state", "--field", "/t/0=time", "--require"}}),
    case_name);

}  // namespace
