#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package round: builds the Debian packages with scripts/package (run
# from another directory, with a relative OUTDIR), checks them with lintian
# (no error, no warning), their dependencies and contents, and unpacks them
# into a throwaway root with dpkg-deb -x.  Nothing is installed into /usr and
# nothing is removed from it: packages of the same names installed before
# stay as they were, which the round checks at its end.  From that root,
# with PKG_CONFIG_SYSROOT_DIR, CMAKE_PREFIX_PATH and LD_LIBRARY_PATH, it
# builds and runs the README's C example with pkg-config (shared, and fully
# static with --static), a program of the base library with qvbase.pc, and
# the C++ example with find_package (shared and static), runs the unpacked
# tool and a session of the Python package, checks the hardening of what was
# unpacked and renders its manual pages.  Needs no root once scripts/setup
# --package has run.
#   tests/install/packages.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/install
packages=(libqvjson1 libqvbase1 libqvjson-dev qvjson python3-qvjson)
fail() {
  echo "packages: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
state() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' "${packages[@]}" 2>/dev/null || true; }
before=$(state)

(cd "$work" && "$root/scripts/package" debs)
[ ! -e "$root/debs" ] || fail "scripts/package wrote a relative OUTDIR into the source tree"
debs=("$work"/debs/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "expected ${packages[*]}, built ${debs[*]}"

echo "== lintian"
lintian --fail-on error,warning --display-info --show-overrides "$work"/debs/*.changes 2>&1 |
  grep -v '^running with root privileges' || true
lintian --fail-on error,warning "$work"/debs/*.changes >/dev/null 2>&1 || fail "lintian reports errors or warnings"
echo "lintian: no error, no warning"

# Dependencies: the runtime library needs the C library, jansson and the base
# library only, no C++ runtime; the development package jansson's and
# pkg-config, which the CMake package uses to find jansson.
depends() { dpkg-deb -f "$work"/debs/"$1"_*.deb Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort | tr '\n' ' '; }
[ "$(depends libqvjson1)" = "libc6 libjansson4 libqvbase1 " ] || fail "libqvjson1 depends on $(depends libqvjson1)"
[ "$(depends libqvbase1)" = "libc6 " ] || fail "libqvbase1 depends on $(depends libqvbase1)"
for need in libjansson-dev pkgconf; do
  [[ " $(depends libqvjson-dev)" == *" $need "* ]] || fail "libqvjson-dev does not depend on $need"
done
for package in "${packages[@]}"; do
  deb=$(echo "$work"/debs/"$package"_*.deb)
  echo "$package: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print "  " $6 ($7 ? " " $7 " " $8 : "") }' |
    grep -v '/usr/share/doc/' || true
done

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
# The development package's files beyond the headers and links: the
# archives, both pkg-config files, and the documentation a package user has.
dev_files=$(dpkg-deb -c "$work"/debs/libqvjson-dev_*.deb | awk '{ print $6 }')
for file in "usr/lib/$multiarch/libqvjson.a" "usr/lib/$multiarch/libqvbase.a" \
  "usr/lib/$multiarch/pkgconfig/qvjson.pc" "usr/lib/$multiarch/pkgconfig/qvbase.pc" \
  usr/share/doc/libqvjson-dev/README.md usr/share/doc/libqvjson-dev/NEWS.md \
  usr/share/doc/libqvjson-dev/examples/round_trip.c usr/share/doc/libqvjson-dev/examples/round_trip.cpp; do
  grep -Eq "^\./$file(\.gz)?$" <<<"$dev_files" || fail "libqvjson-dev holds no $file"
done

echo "== dpkg-deb -x"
unpacked=$work/root
for deb in "${debs[@]}"; do
  dpkg-deb -x "$deb" "$unpacked"
done
usr=$unpacked/usr
lib=$usr/lib/$multiarch
"$here/check_hardening.sh" "$usr/bin/qvjson" "$(readlink -f "$lib/libqvjson.so.1")" \
  "$(readlink -f "$lib/libqvbase.so.1")" "$usr/lib/python3/dist-packages/qvjson/_qvjson.abi3.so"
for page in "$usr/share/man/man1/qvjson.1.gz" "$usr/share/man/man3/libqvjson.3.gz"; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# needed PROGRAM: the libraries it needs from the loader, one line.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
# is_shared_consumer PROGRAM: it needs both libraries, and the loader takes
# them from the unpacked root.
is_shared_consumer() {
  [[ " $(needed "$1")" == *" libqvjson.so.1 "* ]] || fail "$1 does not need libqvjson.so.1: $(needed "$1")"
  ldd "$1" | grep -F "libqvbase.so.1 => $lib/libqvbase.so.1" >/dev/null ||
    fail "$1 does not find libqvbase.so.1 in the unpacked root"
}

# The linker (for libqvjson.so's own needs) and the loader take the
# libraries from the root.
export LD_LIBRARY_PATH=$lib
# The pkg-config files as unpacked: they name /usr, which the sysroot turns
# into the root's paths (the system's jansson stays where it is).
export PKG_CONFIG_SYSROOT_DIR=$unpacked
export PKG_CONFIG_PATH=$lib/pkgconfig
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

# The C++ example through the unpacked CMake package, shared and static.
version=$(dpkg-deb -f "$work"/debs/libqvjson1_*.deb Version)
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

# The Python package from the unpacked root: the system's python3 imports it
# from there, its module takes the unpacked libqvjson and has no run path,
# and the typed user program of the tests runs.  It depends on libqvjson1 at
# the newest version of the symbols the module uses, as the symbols file
# gives them.
python_dir=$usr/lib/python3/dist-packages/qvjson
module=$python_dir/_qvjson.abi3.so
[ -z "$(readelf -d "$module" | grep -E 'R(UN)?PATH')" ] || fail "$module has a run path"
newest=$(nm -D --undefined-only "$module" | awk '{ print $2 }' | sed 's/@.*//' | sort -u |
  while read -r name; do sed -n "s/^ $name@[^ ]* \([^ ]*\)$/\1/p" "$root/debian/libqvjson1.symbols"; done |
  sort -V | tail -n 1)
[[ ", $(dpkg-deb -f "$work"/debs/python3-qvjson_*.deb Depends)," == *", libqvjson1 (>= $newest),"* ]] ||
  fail "python3-qvjson does not depend on libqvjson1 (>= $newest)"
ldd "$module" | grep -F "libqvjson.so.1 => $lib/libqvjson.so.1" >/dev/null ||
  fail "$module does not find libqvjson.so.1 in the unpacked root"
session=$(PYTHONPATH=$usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import qvjson, sys
assert qvjson.__file__.startswith(sys.argv[1]), qvjson.__file__
print(qvjson.job_state.text(1), qvjson.format_time(1370088000, 250000, 3), qvjson.library_version())
' "$python_dir")
echo "unpacked python3-qvjson: $session"
PYTHONPATH=$usr/lib/python3/dist-packages PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 \
  "$root/tests/python/typed_user.py" >"$work/typed_user.out" ||
  { cat "$work/typed_user.out"; fail "the typed user program fails with the unpacked package"; }
echo "unpacked python3-qvjson: the typed user program runs"

echo "unpacked qvjson --version: $("$usr/bin/qvjson" --version | tr '\n' ' ')"
"$usr/bin/qvjson" demo >"$work/demo.out" || { cat "$work/demo.out"; fail "qvjson demo failed"; }
echo "unpacked qvjson demo: $(tail -n 1 "$work/demo.out")"

[ "$(state)" = "$before" ] || fail "the installed packages changed: before: $before; after: $(state)"
echo "packages of the system as before: ${before:-none of ${packages[*]} installed}"
