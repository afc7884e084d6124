#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on i386, where long, size_t and time_t have 32 bits: built
# with Debian's compiler for i386 (cmake/toolchains/i686-linux-gnu.cmake)
# into build/i386, the tool and its schema included, and every test run
# natively, those that start the tool as a child included, since this
# machine runs i386 programs itself.  Then a build for glibc's 64-bit time_t
# (QVJSON_TIME_BITS=64) into build/i386-time64: a caller built with the
# library's flags converts 2100-01-01, one built with the other width fails
# to compile, saying why, both ways.  The tool reads a JSON Lines file of
# 3 GiB, sparse, so that it takes no room on disk.  Last the Debian
# packages built for i386 with the test suite run at build time, as a
# buildd of i386 builds them (dpkg-buildpackage -ai386 -Pcross), and
# checked with lintian; the cross profile leaves python3-qvjson out, which
# the build machine's interpreter cannot load.  The Python package is
# tested with Debian's i386 interpreter, unpacked, since it cannot be
# installed beside this machine's.  Installs what it needs, as root or through sudo,
# after adding i386 to dpkg; where it cannot, it says so and stops with
# success.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
. tests/cross/foreign.sh
install_foreign i386 g++-i686-linux-gnu libjansson-dev:i386 zlib1g-dev:i386 libgtest-dev:i386

# The Python package against Debian's i386 interpreter of this machine's
# Python version: it cannot be installed beside this machine's own, so its
# packages are unpacked under build/i386-python (apt-get download, once)
# and run through a wrapper that points it at them and at the system's
# pure-Python modules (pytest, hypothesis, jsonschema, mypy).
python_flags=(-DQVJSON_PYTHON=OFF)
py=$(python3 -c 'import sys; print("python%d.%d" % sys.version_info[:2])')
pyroot=$PWD/build/i386-python
if [ ! -x "$pyroot/root/usr/bin/$py" ]; then
  rm -rf "$pyroot"
  mkdir -p "$pyroot/debs" "$pyroot/root"
  if (cd "$pyroot/debs" && apt-get download -qq "$py-minimal:i386" "lib$py-minimal:i386" "lib$py-stdlib:i386" \
    "lib$py:i386" "lib$py-dev:i386" zlib1g:i386 libexpat1:i386 libffi8:i386) >"$pyroot/download.log" 2>&1; then
    for deb in "$pyroot"/debs/*.deb; do dpkg-deb -x "$deb" "$pyroot/root"; done
  else
    echo "i386: could not download the i386 interpreter: $(tail -n1 "$pyroot/download.log")"
  fi
fi
if [ -x "$pyroot/root/usr/bin/$py" ]; then
  mkdir -p "$pyroot/bin"
  cat >"$pyroot/bin/python3" <<WRAPPER
#!/bin/sh
export PYTHONHOME=$pyroot/root/usr
export LD_LIBRARY_PATH=$pyroot/root/usr/lib/i386-linux-gnu:$pyroot/root/lib/i386-linux-gnu\${LD_LIBRARY_PATH:+:\$LD_LIBRARY_PATH}
export PYTHONPATH=/usr/lib/python3/dist-packages\${PYTHONPATH:+:\$PYTHONPATH}
exec $pyroot/root/usr/bin/$py "\$@"
WRAPPER
  chmod +x "$pyroot/bin/python3"
  python_flags=(-DQVJSON_PYTHON=ON -DPython3_EXECUTABLE="$pyroot/bin/python3"
    -DPython3_INCLUDE_DIR="$pyroot/root/usr/include/$py" -DCMAKE_C_FLAGS="-idirafter $pyroot/root/usr/include")
  echo "i386: the Python package with Debian's i386 $py, unpacked under build/i386-python"
else
  echo "i386: skipped the Python package: no i386 interpreter to run it"
fi

toolchain=cmake/toolchains/i686-linux-gnu.cmake
build=build/i386
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVJSON_WERROR=ON -DQVJSON_BUILD_TOOLS=ON "${python_flags[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs"
# The Dask recipe's test is left out: the unpacked interpreter has no Dask
# and distributed of i386 (psutil among them is compiled), and the recipe is
# the same Python code on every machine, tested by the other builds.
echo "i386: skipped python_dask: no Dask for the unpacked i386 interpreter"
ctest --test-dir "$build" --parallel "$jobs" --output-on-failure --no-tests=error -E '^python_dask$'

echo "== i386: a 64-bit time_t"
time64=build/i386-time64
cmake -S . -B "$time64" -DCMAKE_TOOLCHAIN_FILE=$toolchain -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQVJSON_WERROR=ON -DQVJSON_TIME_BITS=64 -DQVJSON_BUILD_TESTS=OFF -DQVJSON_BUILD_EXAMPLES=OFF \
  -DQVJSON_PYTHON=OFF >/dev/null
cmake --build "$time64" --parallel "$jobs" --target qvjson
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
caller=tests/cross/callers/time_width.c
# caller BUILD NAME FLAGS...: the caller built against the library of BUILD.
caller() {
  local dir=$1 name=$2
  shift 2
  i686-linux-gnu-gcc -std=c99 -Wall -Wextra -Werror "$@" -Isrc/common/libqvjson \
    -I"$dir/src/common/libqvjson/include" $(PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig pkg-config --cflags jansson) \
    -o "$work/$name" "$caller" -L"$dir/src/common/libqvjson" -lqvjson \
    $(PKG_CONFIG_LIBDIR=/usr/lib/i386-linux-gnu/pkgconfig pkg-config --libs jansson) 2>"$work/$name.err"
}
run_caller() { LD_LIBRARY_PATH=$1/src/common/libqvjson:$1/src/common/libqvbase "$work/$2"; }
time64_flags=(-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)

caller "$time64" matching "${time64_flags[@]}" || { cat "$work/matching.err" >&2; exit 1; }
out=$(run_caller "$time64" matching) ||
  { echo "i386: the 64-bit time_t caller fails: $out" >&2; exit 1; }
[ "$out" = "4102444800 2100-01-01 00:00:00 UTC" ] ||
  { echo "i386: the 64-bit time_t caller printed: $out" >&2; exit 1; }
echo "i386: with a 64-bit time_t, 2100-01-01 is $out"

status=0
caller "$build" plain || { cat "$work/plain.err" >&2; exit 1; }
out=$(run_caller "$build" plain) || status=$?
[ $status -eq 3 ] || { echo "i386: the 32-bit caller gave $status, $out" >&2; exit 1; }
echo "i386: with a 32-bit time_t, 2100-01-01 is $out"

for mismatch in "time64 plain" "build wide"; do
  read -r dir name <<<"$mismatch"
  flags=()
  [ "$name" = wide ] && flags=("${time64_flags[@]}")
  if caller "${!dir}" "$name" "${flags[@]}"; then
    echo "i386: a caller of the other width than the library ($name against ${!dir}) compiled" >&2
    exit 1
  fi
  message=$(grep -m1 'error' "$work/$name.err")
  [[ $message == *"time_t has"*"libqvjson"* ]] ||
    { echo "i386: the mismatched caller failed without saying why:" >&2; cat "$work/$name.err" >&2; exit 1; }
  echo "i386: a mismatched caller does not compile: ${message#*error: }"
done

echo "== i386: a JSON Lines file of 3 GiB"
# A record, a hole of 3 GiB (NUL bytes, one overlong line, reported and
# passed over) and a record after it: the tool opens the file and reads
# past 2 GiB.  The file is sparse and removed at the end.
big=$work/big.jsonl
printf '{"t":"2013-06-01 12:00:00 UTC"}\n' >"$big"
truncate -s 3G "$big"
printf '\n{"t":"2013-06-01 12:00:01 UTC"}\n' >>"$big"
status=0
"$build/tools/qvjson/qvjson" record --decode --field t=time "$big" >"$work/big.out" 2>"$work/big.err" || status=$?
if [ $status -ne 1 ] || [ "$(tail -n1 "$work/big.out")" != '{"t":1370088001}' ] ||
  [[ $(cat "$work/big.err") != *"(3221225440 bytes) is longer than a record may be"* ]]; then
  echo "i386: the tool did not read the 3 GiB file through (exit $status):" >&2
  head -c 2000 "$work/big.err" >&2
  exit 1
fi
rm -f "$big"
echo "i386: the tool read the 3 GiB file through: $(head -n1 "$work/big.out"), $(tail -n1 "$work/big.out") (exit $status)"

echo "== i386: the Debian packages, built and tested as a buildd of i386 builds them"
cross_packages i386 "$work/debs" --check
