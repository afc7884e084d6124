// SPDX-License-Identifier: MIT
// The reverse lookup and the reader of the usual timestamp text as release
// 1.2 began with them, compiled into the benchmark program, so that one run
// measures the library's converters and these beside each other
// (previous.cpp).  They read the same texts the same way.
#pragma once

#include "qvjson.h"

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvprevious {

// A kind's names as the library's NameTable placed them for its lookup:
// sorted by length, the reserved names of each length before the slots'.
// The names of length n are the entries start[n] up to start[n + 1].
struct Names {
    std::vector<const char *> text;
    std::vector<int> code;
    std::vector<std::uint16_t> head;  // the first two bytes
    std::vector<std::size_t> start;
};

// The table of a kind, from the names that json_<kind>_names lists.
Names names_of(const qvjson_name *(*list)(std::size_t *));

// json_<kind>_value and json_<kind>_parse as they read a text then.
int reverse(const Names &names, const json_t *json, int fallback);
int parse(const Names &names, const json_t *json, int *code);

// json_timeval_value as it read the usual text then; NULL for any other,
// which it left to the general reader.
struct timeval *timeval_value(const json_t *json, struct timeval *tv);

}  // namespace qvprevious
