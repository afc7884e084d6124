#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The dependencies that dpkg-shlibdeps gives programs linked against
# libqvjson, from the Debian symbols files: PROGRAM gets
# "libqvjson1 (>= VERSION)" for each PROGRAM=VERSION argument.  The
# libraries go into the package directories of a scratch source tree, as
# in a package build.  Without dpkg-shlibdeps the test is skipped (77),
# except under CI, where it fails.
#   tests/abi/shlibdeps.sh DEBIAN_DIR LIBQVJSON LIBQVBASE PROGRAM=VERSION...
set -euo pipefail
debian=$1 libqvjson=$2 libqvbase=$3
shift 3
if ! command -v dpkg-shlibdeps >/dev/null; then
  echo "shlibdeps: dpkg-shlibdeps not found (dpkg-dev; scripts/setup --package installs it)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/debian"
printf 'Source: qvjson\n\nPackage: libqvjson1\nArchitecture: any\n\nPackage: libqvbase1\nArchitecture: any\n' \
  >"$scratch/debian/control"
for library in "$libqvjson" "$libqvbase"; do
  name=$(basename "$library")
  package=${name%%.so*}1
  mkdir -p "$scratch/debian/$package/DEBIAN" "$scratch/debian/$package/usr/lib"
  cp "$debian/$package.symbols" "$scratch/debian/$package/DEBIAN/symbols"
  soname=$(objdump -p "$library" | sed -n 's/^ *SONAME *//p')
  cp "$(readlink -f "$library")" "$scratch/debian/$package/usr/lib/$soname"
done
status=0
for pair in "$@"; do
  program=${pair%=*} version=${pair##*=}
  cp "$program" "$scratch/program"
  depends=$(cd "$scratch" && dpkg-shlibdeps -O program 2>/dev/null)
  if grep -qF "libqvjson1 (>= $version)" <<<"$depends"; then
    echo "shlibdeps: $(basename "$program"): $depends"
  else
    echo "shlibdeps: $(basename "$program") should get libqvjson1 (>= $version), got: $depends" >&2
    status=1
  fi
done
exit $status
