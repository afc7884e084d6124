#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An installation holds what the README's table of installed files says:
# each file under PREFIX matches a path of the table, and each path of the
# table matches a file.  In the table, `lib/` is the installation's library
# directory, `<version>` a version (MAJOR.MINOR.PATCH), any other `<...>`
# a part of a file name, and a path ending in `/` a directory with
# whatever it holds.  A row that says "where the build makes it" may be
# absent; the Python package's `lib/python3/` is no library directory.
#   tests/install/check_installed.sh README PREFIX LIBDIR
# LIBDIR: the library directory relative to PREFIX (lib, lib64, ...).
set -euo pipefail
readme=$1 prefix=$2 libdir=$3

table=$(awk '/^\| Installed \| What it is \|$/ { on = 1; next } on && !/^\|/ { exit } on && !/^\|---/' "$readme")
[ -n "$table" ] || { echo "installed: no table of installed files in $readme" >&2; exit 1; }
# Each path of the first column of the rows, as an anchored regular
# expression.
patterns_of() {
  awk -F'|' '{ print $2 }' | grep -oE '`[^`]+`' | tr -d '`' |
    sed -e 's/[.]/[.]/g' -e "\\|^lib/python3/|!s|^lib/|${libdir//./[.]}/|" \
      -e 's/<version>/[0-9]+[.][0-9]+[.][0-9]+/g' -e 's/<[^>]*>/[^\/]+/g' -e 's|/$|/.+|' \
      -e 's/^/^/' -e 's/$/$/'
}
patterns=$(patterns_of <<<"$table")
required=$(grep -v 'where the build makes it' <<<"$table" | patterns_of)
files=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)

status=0
while read -r file; do
  matched=0
  while read -r pattern; do
    if [[ $file =~ $pattern ]]; then matched=1; break; fi
  done <<<"$patterns"
  [ $matched -eq 1 ] || { echo "installed: $file is not in the README's table" >&2; status=1; }
done <<<"$files"
while read -r pattern; do
  grep -qE "$pattern" <<<"$files" ||
    { echo "installed: the README's table has ${pattern}, which is not installed" >&2; status=1; }
done <<<"$required"
# configure_package_config_file expands @PACKAGE_INIT@ wherever it stands,
# a comment included: the package's initialisation comes once.
config=$prefix/$libdir/cmake/qvjson/qvjsonConfig.cmake
if [ -f "$config" ]; then
  inits=$(grep -c '^macro(set_and_check' "$config" || true)
  [ "$inits" -eq 1 ] ||
    { echo "installed: $config has the package initialisation $inits times, not once (cmake/qvjsonConfig.cmake.in)" >&2; status=1; }
fi
[ $status -eq 0 ] && echo "installed: $(wc -l <<<"$files") files under the prefix, each as the README's table says"
exit $status
