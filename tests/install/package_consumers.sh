#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a user of the Debian packages builds, built and run against them:
# the README's C example with pkg-config (shared, and fully static with
# --static), a program of the base library with qvbase.pc, the C++ example
# with find_package (shared and static), and a session of the tool.  With
# ROOT, against the packages as dpkg-deb -x unpacked them there (the
# package round, tests/install/packages.sh), through PKG_CONFIG_SYSROOT_DIR,
# CMAKE_PREFIX_PATH and LD_LIBRARY_PATH; with ROOT /, against the packages
# installed on the system (the autopkgtest of debian/tests).
#   tests/install/package_consumers.sh ROOT VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
unpacked=${1%/} version=$2
usr=$unpacked/usr
lib=$usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "package consumers: $*" >&2
  exit 1
}

# needed PROGRAM: the libraries it needs from the loader, one line.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
# is_shared_consumer PROGRAM: it needs both libraries, and the loader takes
# them from the root.
is_shared_consumer() {
  [[ " $(needed "$1")" == *" libqvjson.so.1 "* ]] || fail "$1 does not need libqvjson.so.1: $(needed "$1")"
  # The same file by another path counts: /lib is /usr/lib on a merged /usr.
  local found
  found=$(ldd "$1" | sed -n 's/.*libqvbase[.]so[.]1 => \([^ ]*\).*/\1/p')
  [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$lib/libqvbase.so.1")" ] ||
    fail "$1 does not find libqvbase.so.1 in the root: ${found:-not found}"
}

# From an unpacked root: the linker (for libqvjson.so's own needs) and the
# loader take the libraries from the root, and the pkg-config files, which
# name /usr, are read through the sysroot (the system's jansson stays where
# it is).
if [ -n "$unpacked" ]; then
  export LD_LIBRARY_PATH=$lib
  export PKG_CONFIG_SYSROOT_DIR=$unpacked
  export PKG_CONFIG_PATH=$lib/pkgconfig
fi
cc=${CC:-cc}
cflags=(-std=c99 -pedantic-errors -Wall -Wextra -Werror)
# shellcheck disable=SC2046 # the flags are words
"$cc" "${cflags[@]}" "$root/examples/round_trip.c" -o "$work/consumer_c" $(pkg-config --cflags --libs qvjson)
is_shared_consumer "$work/consumer_c"
echo "pkg-config qvjson, C99: $("$work/consumer_c")"
# shellcheck disable=SC2046
"$cc" "${cflags[@]}" -static "$root/examples/round_trip.c" -o "$work/consumer_static" \
  $(pkg-config --static --cflags --libs qvjson)
[ -z "$(needed "$work/consumer_static")" ] || fail "the static consumer needs $(needed "$work/consumer_static")"
echo "pkg-config --static qvjson, C99, linked -static: $("$work/consumer_static")"
# shellcheck disable=SC2046
"$cc" "${cflags[@]}" "$here/base.c" -o "$work/base" $(pkg-config --cflags --libs qvbase)
[ "$(needed "$work/base")" = "libc.so.6 libqvbase.so.1 " ] || fail "the qvbase.pc program needs $(needed "$work/base")"
echo "pkg-config qvbase, C99: $("$work/base")"
unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_PATH

# The C++ example through the packaged CMake package, shared and static.
for shared in ON OFF; do
  dir=$work/cmake-$shared
  cmake -S "$here" -B "$dir" -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    -Dqvjson_SHARED_LIBS=$shared -DEXAMPLE="$root/examples/round_trip.cpp" >"$dir.log" ||
    { cat "$dir.log"; exit 1; }
  grep -F "qvjson $version from $lib/cmake/qvjson" "$dir.log" >/dev/null ||
    { cat "$dir.log" >&2; fail "find_package(qvjson) found another installation"; }
  cmake --build "$dir" >/dev/null
  if [ $shared = ON ]; then
    is_shared_consumer "$dir/consumer"
    echo "find_package(qvjson), C++, shared: $("$dir/consumer")"
  else
    [[ " $(needed "$dir/consumer")" != *" libqv"* ]] || fail "the static C++ consumer needs $(needed "$dir/consumer")"
    echo "find_package(qvjson) with qvjson_SHARED_LIBS=OFF, C++, static: $("$dir/consumer")"
  fi
done

echo "packaged qvjson --version: $("$usr/bin/qvjson" --version | tr '\n' ' ')"
"$usr/bin/qvjson" demo >"$work/demo.out" || { cat "$work/demo.out"; fail "qvjson demo failed"; }
echo "packaged qvjson demo: $(tail -n 1 "$work/demo.out")"
[ "$("$usr/bin/qvjson" encode job_state 1 -4)" = $'Active\nDeleted' ] || fail "qvjson encode job_state 1 -4 is wrong"
[ "$("$usr/bin/qvjson" decode job_state Done)" = 3 ] || fail "qvjson decode job_state Done is wrong"
"$usr/bin/qvjson" schema >"$work/schema.json"
cmp "$work/schema.json" "$usr/share/qvjson/qvjson.schema.json" ||
  fail "the packaged schema is not what the packaged tool writes"
echo "packaged qvjson encode, decode and schema: as expected"
