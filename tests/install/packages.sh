#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package round, as root on a disposable machine: builds the Debian
# packages with scripts/package, checks them with lintian (no error, no
# warning), their dependencies and contents, installs them with dpkg -i,
# builds the README's C example with pkg-config and its C++ example with
# find_package against /usr, runs them, the installed tool and the
# hardening check of what was installed, then purges the packages.
#   tests/install/packages.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/install
packages=(libqvjson1 libqvbase1 libqvjson-dev qvjson)
[ "$(id -u)" -eq 0 ] || { echo "packages: the round installs into /usr and must run as root" >&2; exit 1; }

work=$(mktemp -d)
cleanup() {
  dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

"$root/scripts/package" "$work/debs"
debs=("$work"/debs/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || { echo "packages: expected ${packages[*]}, built ${debs[*]}" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error,warning --display-info --show-overrides "$work"/debs/*.changes 2>&1 |
  grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$work"/debs/*.changes >/dev/null 2>&1 ||
  { echo "packages: lintian reports errors or warnings" >&2; exit 1; }
echo "lintian: no error, no warning"

# Dependencies: the runtime library needs the C library, jansson and the base
# library only, no C++ runtime; the development package jansson's.
depends() { dpkg-deb -f "$work"/debs/"$1"_*.deb Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | tr '\n' ' '; }
[ "$(depends libqvjson1)" = "libc6 libjansson4 libqvbase1 " ] ||
  { echo "packages: libqvjson1 depends on $(depends libqvjson1)" >&2; exit 1; }
[ "$(depends libqvbase1)" = "libc6 " ] || { echo "packages: libqvbase1 depends on $(depends libqvbase1)" >&2; exit 1; }
[[ " $(depends libqvjson-dev)" == *" libjansson-dev "* ]] ||
  { echo "packages: libqvjson-dev does not depend on libjansson-dev" >&2; exit 1; }
for package in "${packages[@]}"; do
  deb=$(echo "$work"/debs/"$package"_*.deb)
  echo "$package: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print "  " $6 ($7 ? " " $7 " " $8 : "") }' | grep -v '/usr/share/doc/'
done

echo "== dpkg -i"
dpkg -i "${debs[@]}" >"$work/dpkg.log" || { cat "$work/dpkg.log" >&2; exit 1; }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
"$here/check_hardening.sh" /usr/bin/qvjson "$(readlink -f /usr/lib/"$multiarch"/libqvjson.so.1)" \
  "$(readlink -f /usr/lib/"$multiarch"/libqvbase.so.1)"
# The installed pages render.
for page in /usr/share/man/man1/qvjson.1.gz /usr/share/man/man3/libqvjson.3.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "packages: $page: $warnings" >&2; exit 1; }
done

# The README's C example, with what pkg-config says of the system's qvjson.pc.
unset PKG_CONFIG_PATH
# shellcheck disable=SC2046 # the flags are words
"${CC:-cc}" -std=c99 -pedantic-errors -Wall -Wextra -Werror "$root/examples/round_trip.c" \
  -o "$work/consumer_c" $(pkg-config --cflags --libs qvjson)
echo "pkg-config qvjson from /usr, C99: $("$work/consumer_c")"

# The README's C++ example, through the system's CMake package.
cmake -S "$here" -B "$work/cmake" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  -DEXAMPLE="$root/examples/round_trip.cpp" >"$work/cmake.log" || { cat "$work/cmake.log"; exit 1; }
grep -F "qvjson $(dpkg-deb -f "$work"/debs/libqvjson1_*.deb Version) from /usr/lib/$multiarch/cmake/qvjson" \
  "$work/cmake.log" >/dev/null || { echo "packages: find_package(qvjson) found another installation:" >&2; cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake" >/dev/null
echo "find_package(qvjson) from /usr, C++: $("$work/cmake/consumer")"

echo "installed qvjson --version: $(qvjson --version | tr '\n' ' ')"
qvjson demo >"$work/demo.out" || { cat "$work/demo.out"; echo "packages: qvjson demo failed" >&2; exit 1; }
echo "installed qvjson demo: $(tail -n 1 "$work/demo.out")"

echo "== dpkg --purge"
dpkg --purge "${packages[@]}" >/dev/null
left=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | grep -v 'not-installed' || true)
[ -z "$left" ] || { echo "packages: still installed after the purge: $left" >&2; exit 1; }
[ ! -e /usr/bin/qvjson ] && [ ! -e /usr/include/qvjson.h ] || { echo "packages: files left after the purge" >&2; exit 1; }
echo "purged: ${packages[*]}"
