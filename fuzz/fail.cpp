/* SPDX-License-Identifier: MIT */
#include "input.h"

#include <cstdio>
#include <cstdlib>

namespace qvfuzz {

void fail(const char *what, const std::string &detail)
{
    static_cast<void>(std::fprintf(stderr, "property failed: %s: %s\n", what, detail.c_str()));
    // Must not return: the declaration is [[noreturn]], and callers use pointers right after their
    // null checks.
    std::abort();
}

}  // namespace qvfuzz
