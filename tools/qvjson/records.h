// SPDX-License-Identifier: MIT
// `qvjson record` and `qvjson validate`: JSON Lines records whose members a
// field map names, converted or checked.
#pragma once

#include <cstddef>

namespace qvcli {

class Output;
struct Invocation;

// The longest record line, its line feed not counted: well above the 64 KiB
// of a value, and what bounds the tool's memory.
constexpr std::size_t record_max = std::size_t{1} << 20U;

int run_record(const Invocation &invocation, Output &out);
int run_validate(const Invocation &invocation, Output &out);

}  // namespace qvcli
