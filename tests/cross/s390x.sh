#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on a big-endian machine: built for s390x with Debian's cross
# compiler (cmake/toolchains/s390x-linux-gnu.cmake) into build/s390x, the
# tool and its schema (written through qemu, the toolchain's emulator)
# included, and its tests run under qemu-user, all but those labelled
# child_process, which start the tool, a compiler or a program of the build
# as a child process: without binfmt a child that is an s390x program cannot
# run.  Then the Debian packages cross-built for s390x, as Debian does
# (dpkg-buildpackage -as390x -Pcross,nocheck, with the s390x build
# dependencies): all four, without running a program of s390x (no binfmt
# runs one here), their schema, written by a build for this machine, the
# same bytes as the one written through qemu.  Installs what it needs, as root or through sudo, after adding the
# s390x architecture to dpkg.  Where no one can install, or the archive has
# no s390x packages, it says so, takes the architecture back out if it added
# it, and stops with success.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# Outputs are tested as words, not piped into grep -q: under pipefail the
# writer could die of SIGPIPE when grep stops at its match.
. tests/cross/foreign.sh
install_foreign s390x g++-s390x-linux-gnu libjansson-dev:s390x libgtest-dev:s390x qemu-user
# zlib of s390x unpacked into the build tree, found there by the build (its
# libz.so is a link to the root's, so the library by its soname) and,
# by the run path of the build tree, by its programs under qemu.
zlib=$PWD/build/s390x-zlib
unpack_foreign s390x "$zlib" zlib1g zlib1g-dev || {
  echo "s390x: skipped, apt cannot download zlib1g and zlib1g-dev of s390x"
  exit 0
}

build=build/s390x
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x-linux-gnu.cmake \
  -DZLIB_INCLUDE_DIR="$zlib/usr/include" -DZLIB_LIBRARY="$zlib/lib/s390x-linux-gnu/libz.so.1" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVJSON_WERROR=ON -DQVJSON_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --parallel "$jobs" --output-on-failure --no-tests=error -LE child_process

echo "== s390x: the Debian packages, cross-built"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
missing=$(dpkg-checkbuilddeps -as390x -Pcross,nocheck 2>&1) || {
  echo "s390x: installing the build dependencies: ${missing#*: }"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 build-dep -y -qq \
    -a s390x -P cross,nocheck "$PWD" >/dev/null || {
    # zlib1g-dev of s390x needs a linux-libc-dev of s390x at this machine's
    # version, which the archive may not have.
    echo "s390x: the packages not cross-built: apt cannot install their build dependencies of s390x" \
      "beside this machine's (${missing#*: })"
    exit 0
  }
}
binfmt=/proc/sys/fs/binfmt_misc/qemu-s390x
if [ -e "$binfmt" ] && grep -qx enabled "$binfmt"; then
  echo "s390x: binfmt runs s390x programs here, so the build is not shown to run none"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scripts/package --host-arch s390x "$work/debs"
for package in libqvjson1 libqvbase1 libqvjson-dev qvjson; do
  deb=$(echo "$work/debs/${package}"_*_s390x.deb)
  [ -f "$deb" ] || { echo "s390x: no $package for s390x among $(ls "$work/debs")" >&2; exit 1; }
done
dpkg-deb -x "$work"/debs/qvjson_*_s390x.deb "$work/root"
cmp "$work/root/usr/share/qvjson/qvjson.schema.json" "$build/qvjson.schema.json" || {
  echo "s390x: the cross-built package's schema differs from the one the s390x tool writes under qemu" >&2
  exit 1
}
# And a native build's, where the default build has written one.
native=build/default/qvjson.schema.json
if [ -f "$native" ]; then
  cmp "$native" "$build/qvjson.schema.json" || {
    echo "s390x: the schema of the s390x tool differs from the native build's $native" >&2
    exit 1
  }
  echo "s390x: the schema of the s390x tool is the native build's"
fi
echo "s390x: the four packages cross-built; their schema, written for the build machine, is the one the s390x" \
  "tool writes"