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
# unpacked, renders its manual pages and checks its HTML reference: its
# links inside the tree, and its C entries against qvjson.h and qvjson.map.  Needs no root once scripts/setup
# --package has run.
#   tests/install/packages.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$root/tests/install
packages=(libqvjson1 libqvbase1 libqvjson-dev qvjson python3-qvjson libqvjson-doc)
fail() {
  echo "packages: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
state() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' "${packages[@]}" 2>/dev/null || true; }
before=$(state)

# As Debian builds them: the test suite runs at build time, shared and static.
(cd "$work" && "$root/scripts/package" debs) | tee "$work/package.log"
[ ! -e "$root/debs" ] || fail "scripts/package wrote a relative OUTDIR into the source tree"
debs=("$work"/debs/*.deb)
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "expected ${packages[*]}, built ${debs[*]}"
suites=$(grep -c 'test suite at build time: 100% tests passed, 0 tests failed' "$work/package.log" || true)
[ "$suites" -eq 2 ] || fail "the package build ran $suites passing test suites, not 2 (shared and static)"

# Reproducible: a second build, from another directory, later, under another
# time zone, locale and umask, and without the test suite (nocheck), gives
# the same bytes.
mkdir -p "$work/elsewhere/and/deeper"
(cd "$work/elsewhere/and/deeper" && umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 \
  "$root/scripts/package" --nocheck debs) >"$work/package-again.log"
! grep -F 'test suite at build time' "$work/package-again.log" >/dev/null || fail "--nocheck ran the test suite"
for deb in "${debs[@]}"; do
  cmp "$deb" "$work/elsewhere/and/deeper/debs/$(basename "$deb")" ||
    fail "$(basename "$deb") differs between two builds (another directory, time, zone, locale, umask, nocheck)"
done
echo "reproducible: a second build elsewhere, later, without the tests, gives the same bytes: $(cd "$work/debs" && ls ./*.deb | tr '\n' ' ')"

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
# Every page renders; the page of an exported name is a link that man -l
# follows from anywhere; the installed paths the pages name are there.
while read -r page; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
done < <(find "$usr/share/man" -type f -name '*.gz')
link=$usr/share/man/man3/json_job_state_parse.3.gz
[ -L "$link" ] || fail "$link is not a link to its family's page"
shown=$(cd / && MANPAGER=cat man -l "$link" 2>&1) || fail "man -l $link: $shown"
[[ $shown == QVJSON_CODES\(3\)* ]] || fail "man -l $link shows: $(head -n 1 <<<"$shown")"
for named in "man1/qvjson.1.gz /usr/share/qvjson/qvjson.schema.json" \
  "man3/libqvjson.3.gz /usr/share/doc/libqvjson-dev" "man3/qvbase.3.gz /usr/share/doc/libqvjson-dev"; do
  read -r page path <<<"$named"
  grep -F "$path" <<<"$(zcat "$usr/share/man/$page")" >/dev/null || fail "$page does not name $path"
  [ -e "$unpacked$path" ] || fail "$page names $path, which the packages do not hold"
done
ls "$unpacked/usr/share/doc/libqvjson-dev/README.md"* "$unpacked/usr/share/doc/libqvjson-dev/examples/round_trip.c" \
  >/dev/null || fail "the documentation directory the pages name has no README or examples"
echo "manual pages: all render; man -l follows json_job_state_parse(3) to qvjson_codes(3); the paths they name are installed"

# The HTML reference as libqvjson-doc installs it: every link and anchor
# inside it is there (the scripts that dh_sphinxdoc made links to
# libjs-sphinxdoc, which the package depends on, among them), and the C
# entries are those of the header with their nodes.
html=$usr/share/doc/libqvjson-doc/html
[ -f "$html/index.html" ] || fail "libqvjson-doc holds no $html/index.html"
[[ " $(depends libqvjson-doc)" == *" libjs-sphinxdoc "* ]] || fail "libqvjson-doc does not depend on libjs-sphinxdoc"
/usr/bin/python3 "$root/doc/check_html.py" "$html" "$root/src/common/libqvjson/qvjson.h" "$root/src/common/libqvjson/qvjson.map" ||
  fail "the HTML reference of libqvjson-doc does not hold together or does not match qvjson.h"

# The consumers a user builds, and a session of the tool, against the root.
"$here/package_consumers.sh" "$unpacked" "$(dpkg-deb -f "$work"/debs/libqvjson1_*.deb Version)"

# The Python package against the root; it depends on libqvjson1 at the
# newest version of the symbols its module uses, as the symbols file gives
# them.
"$here/package_python.sh" "$unpacked"
module=$usr/lib/python3/dist-packages/qvjson/_qvjson.abi3.so
newest=$(nm -D --undefined-only "$module" | awk '{ print $2 }' | sed 's/@.*//' | sort -u |
  while read -r name; do sed -n "s/^ $name@[^ ]* \([^ ]*\)$/\1/p" "$root/debian/libqvjson1.symbols"; done |
  sort -V | tail -n 1)
[[ ", $(dpkg-deb -f "$work"/debs/python3-qvjson_*.deb Depends)," == *", libqvjson1 (>= $newest),"* ]] ||
  fail "python3-qvjson does not depend on libqvjson1 (>= $newest)"
echo "python3-qvjson depends on libqvjson1 (>= $newest), the newest symbol its module uses"


# The autopkgtest of debian/tests, in a root of its own that mmdebstrap
# makes from Debian's mirror in the round's directory, and that autopkgtest
# enters as a chroot: nothing is installed into this system.  Where it
# cannot run it says why, and fails only where it could have run and did
# not pass.
echo "== autopkgtest"
why=""
for program in autopkgtest mmdebstrap; do
  command -v "$program" >/dev/null 2>&1 || why="$program is not installed (scripts/setup --package installs it)"
done
[ -n "$why" ] || [ "$(id -u)" -eq 0 ] || why="a chroot of its own needs root"
if [ -z "$why" ]; then
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mmdebstrap --variant=apt --quiet "$release" "$work/testbed" >"$work/mmdebstrap.log" 2>&1 ||
    why="mmdebstrap could not make a root of $release from the mirror: $(tail -n 1 "$work/mmdebstrap.log")"
fi
if [ -z "$why" ]; then
  mkdir "$work/source"
  (cd "$root" && tar --exclude=./build --exclude=./.git -cf - .) | tar -C "$work/source" -xf -
  # The chroot runs the tests with autopkgtest's environment: without the
  # caller's TMPDIR, a folder of this system that the root does not have.
  env -u TMPDIR autopkgtest --apt-upgrade --output-dir "$work/autopkgtest" "${debs[@]}" "$work/source" -- \
    chroot "$work/testbed" >"$work/autopkgtest.log" 2>&1 ||
    { tail -n 40 "$work/autopkgtest.log" "$work"/autopkgtest/*-std* >&2; fail "autopkgtest failed"; }
  echo "autopkgtest in a root of its own: $(tr -s ' \n' ' ' <"$work/autopkgtest/summary")"
else
  echo "autopkgtest: skipped, $why"
fi

[ "$(state)" = "$before" ] || fail "the installed packages changed: before: $before; after: $(state)"
echo "packages of the system as before: ${before:-none of ${packages[*]} installed}"
