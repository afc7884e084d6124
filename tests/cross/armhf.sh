#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on armhf, a 32-bit machine (long, size_t and time_t of 32
# bits): built with Debian's cross compiler
# (cmake/toolchains/arm-linux-gnueabihf.cmake) into build/armhf, the tool
# and its schema (written through qemu, the toolchain's emulator) included,
# and its tests run under qemu-user, all but those labelled child_process,
# which start the tool, a compiler or a program of the build as a child
# process: without binfmt a child that is an armhf program cannot run.  Then
# the Debian packages cross-built for armhf, as Debian does, and checked
# with lintian.  Installs what it needs, as root or through sudo, after
# adding armhf to dpkg; where it cannot, it says so and stops with success.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
. tests/cross/foreign.sh
install_foreign armhf g++-arm-linux-gnueabihf libjansson-dev:armhf zlib1g-dev:armhf libgtest-dev:armhf qemu-user

build=build/armhf
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVJSON_WERROR=ON -DQVJSON_BUILD_TOOLS=ON -DQVJSON_PYTHON=OFF >/dev/null
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --parallel "$jobs" --output-on-failure --no-tests=error -LE child_process
echo "armhf: skipped the tests that start a program as a child (no binfmt here), and the Python package"

# The schema the armhf tool writes under qemu is the native build's.
native=build/default/qvjson.schema.json
if [ -f "$native" ]; then
  cmp "$native" "$build/qvjson.schema.json" || {
    echo "armhf: the schema of the armhf tool differs from the native build's $native" >&2
    exit 1
  }
  echo "armhf: the schema of the armhf tool is the native build's"
fi

echo "== armhf: the Debian packages, cross-built"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cross_packages armhf "$work/debs"
