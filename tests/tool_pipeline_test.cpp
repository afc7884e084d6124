// SPDX-License-Identifier: MIT
// The tool with files as users have them: compressed input, -o FILE,
// --progress; the schema of a record; and the options that exclude each
// other or do not apply.
#include "files.h"
#include "tool_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvtest::expect_runs;
using qvtest::qvjson;

}  // namespace
