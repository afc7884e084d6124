// SPDX-License-Identifier: MIT
// QVTEST_RUNTIME_REPLACES_NEW: 1 where the build's sanitizer runtime is
// linked into the program statically with operator new and delete of its
// own, as clang links ThreadSanitizer's, so that a program's replacement of
// them clashes with it at link time; else 0.  (GCC's runtimes are shared
// libraries, which the program's replacement overrides.)  tests/tool_faults.cpp
// then leaves its replacement out, and the tests that need it skip, saying
// why.
#pragma once

#if defined(__clang__) && defined(__has_feature)
#  if __has_feature(thread_sanitizer)
#    define QVTEST_RUNTIME_REPLACES_NEW 1
#  endif
#endif
#ifndef QVTEST_RUNTIME_REPLACES_NEW
#  define QVTEST_RUNTIME_REPLACES_NEW 0
#endif
