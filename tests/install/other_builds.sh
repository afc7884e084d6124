#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds as others make them.  libqvjson as a sub-project of another build
# (tests/install/subproject/): only its library targets, no tests of its own
# and no options leaking into the parent's compile lines; then the same with
# sanitizers given the way fuzzing services and distributions give them, in
# CMAKE_C_FLAGS and CMAKE_CXX_FLAGS, with clang, which leaves the sanitizer
# runtimes out of shared libraries: it must link and run.  The whole project
# and its tests under clang's ThreadSanitizer, from outside too.  Then the
# sub-project in a parent with BUILD_SHARED_LIBS OFF: static libraries, which
# the parent's program takes in.  Last, the project configured on its own
# without a build type: an optimised build.
#   tests/install/other_builds.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

parent() {
  local dir=$1
  shift
  cmake -S "$root/tests/install/subproject" -B "$dir" -DQVJSON_SOURCE_DIR="$root" \
    -DEXAMPLE="$root/examples/round_trip.c" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; exit 1; }
  cmake --build "$dir" --parallel "$jobs" >>"$dir.log" 2>&1 || { cat "$dir.log"; exit 1; }
  ctest --test-dir "$dir" --output-on-failure >"$dir.ctest" 2>&1 || { cat "$dir.ctest"; exit 1; }
  grep -q "100% tests passed, 0 tests failed out of 1$" "$dir.ctest" ||
    { echo "subproject: the parent has other tests than its own:" >&2; cat "$dir.ctest"; exit 1; }
}

# No option of the project's reaches the compile or link line of the
# parent's program in DIR.
no_options_leak() {
  local app link flag
  app=$(grep -F '"command"' "$1/compile_commands.json" | grep -F parent_app.dir)
  link=$(cat "$1/CMakeFiles/parent_app.dir/link.txt")
  for flag in -Werror -Wconversion -fstack-protector-strong _FORTIFY_SOURCE -fcf-protection relro; do
    if [[ "$app $link" == *"$flag"* ]]; then
      echo "subproject: $flag reaches the parent's program: $app; $link" >&2
      exit 1
    fi
  done
}

parent "$work/plain"
no_options_leak "$work/plain"
# Left to the parent, BUILD_SHARED_LIBS stays out of its cache.
! grep -q '^BUILD_SHARED_LIBS:' "$work/plain/CMakeCache.txt" ||
  { echo "subproject: BUILD_SHARED_LIBS was put into the parent's cache" >&2; exit 1; }
[ -n "$(find "$work/plain" -name libqvjson.so.1)" ] ||
  { echo "subproject: no shared libqvjson without BUILD_SHARED_LIBS" >&2; exit 1; }
echo "sub-project: the library targets only, one test (the parent's), no option in the parent's compile line"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
parent "$work/sanitized" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "sub-project built by clang with $flags in CMAKE_C_FLAGS and CMAKE_CXX_FLAGS: links and runs"

# The whole project and its tests under clang's ThreadSanitizer, its flags
# given from outside as a distribution gives them: clang links the runtime
# statically, with operator new and delete of its own, and the suite must
# still link and pass (the Python package is left out: its interpreter is
# not instrumented).
flags="-fsanitize=thread -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$root" -B "$work/tsan-clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVJSON_WERROR=ON -DQVJSON_PYTHON=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  >"$work/tsan-clang.log" 2>&1 || { cat "$work/tsan-clang.log"; exit 1; }
cmake --build "$work/tsan-clang" --parallel "$jobs" >>"$work/tsan-clang.log" 2>&1 ||
  { tail -n 60 "$work/tsan-clang.log"; exit 1; }
ctest --test-dir "$work/tsan-clang" --parallel "$jobs" --output-on-failure >"$work/tsan-clang.ctest" 2>&1 ||
  { cat "$work/tsan-clang.ctest"; exit 1; }
echo "clang with $flags from outside: the suite $(grep -o '[0-9]*% tests passed.*' "$work/tsan-clang.ctest")"

parent "$work/static" -DBUILD_SHARED_LIBS=OFF
no_options_leak "$work/static"
shared=$(find "$work/static" -name 'lib*.so*')
archives=$(find "$work/static" -name 'libqv*.a' -printf '%f\n' | sort | tr '\n' ' ')
needed=$(readelf -d "$work/static/parent_app" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[ -z "$shared" ] && [ "$archives" = "libqvbase.a libqvjson.a " ] && [[ " $needed" != *" libqv"* ]] || {
  echo "subproject with BUILD_SHARED_LIBS OFF: shared objects '$shared', archives '$archives'," \
    "the parent's program needs $needed" >&2
  exit 1
}
echo "sub-project with BUILD_SHARED_LIBS OFF: $archives, taken into the parent's program, which runs;" \
  "no option in its compile or link line"

cmake -S "$root" -B "$work/no-type" -DQVJSON_BUILD_TESTS=OFF -DQVJSON_BUILD_EXAMPLES=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$work/no-type.log" 2>&1 || { cat "$work/no-type.log"; exit 1; }
type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$work/no-type/CMakeCache.txt")
library=$(grep -F '"command"' "$work/no-type/compile_commands.json" | grep -F qvjson.cpp)
[ "$type" = RelWithDebInfo ] && [[ $library == *" -O2 "* ]] ||
  { echo "no build type: the build type is '$type', the library compiles as $library" >&2; exit 1; }
echo "no build type given: $type, the library compiled with -O2"
