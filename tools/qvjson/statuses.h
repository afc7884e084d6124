// SPDX-License-Identifier: MIT
// The status codes that have a message, as json_ec_status writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvcli {

// The codes looked at: the base library has no list of its codes, only the
// message of each, and the suite's codes lie well within these.
constexpr int status_code_min = -65536;
constexpr int status_code_max = 65535;

struct StatusText {
    int code;
    std::string text;  // what json_ec_status writes for it
};

// Why the status converter made no text for code: the code's message is
// not valid UTF-8.  bad_alloc where it is, as memory exhausted is the
// converter's one other failure.
std::string no_status_text(int code);

// In order of code, each code of status_code_min to status_code_max whose
// message is not "invalid error number" and is valid UTF-8.  Made once; it
// takes about a millisecond.  bad_alloc where memory is exhausted.
const std::vector<StatusText> &status_texts();

}  // namespace qvcli
