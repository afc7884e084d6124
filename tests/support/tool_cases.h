// SPDX-License-Identifier: MIT
// The tool run with tables of command lines: its standard output compared
// exactly, its standard error searched for the parts a message must name,
// and its exit status.  For the programs that define QVJSON_TOOL, the path
// of the built tool.
#pragma once

#include "run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvtest {

struct Case {
    std::vector<std::string> args;
    std::string out;               // standard output, exactly
    std::vector<std::string> err;  // parts of standard error; none: it must be empty
    int status;
    std::string input = {};  // standard input
};

inline Run qvjson(const std::vector<std::string> &args, const std::string &input = {},
                  const Where &where = {})
{
    std::vector<std::string> argv = {QVJSON_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, input, where);
}

// The command line, for messages.
inline std::string command_line(const std::vector<std::string> &args)
{
    std::string line = "qvjson";
    for (const std::string &arg : args)
        line += " '" + arg + "'";
    return line;
}

inline void expect_runs(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(command_line(c.args));
        const Run run = qvjson(c.args, c.input);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.status, c.status);
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        }
        for (const std::string &part : c.err)
            EXPECT_NE(run.err.find(part), std::string::npos) << "stderr: " << run.err;
    }
}

}  // namespace qvtest
