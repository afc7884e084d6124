#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages of a build's man/ directory as man-db shows them: `man -l`
# renders the page of every exported name, a link, from any directory;
# indexed by mandb, `whatis NAME` gives the NAME line of its family's page,
# and apropos finds each family by what it is about.
#   tests/check_man_index.sh MAN_DIR VERSION_SCRIPT...
# The environment's CMAKE is the cmake that reads the version scripts.
# Texts are searched through here-strings, not pipes: under pipefail a
# writer into `grep -q` may die of SIGPIPE when grep stops at its match.
set -euo pipefail
man=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "man index: $*" >&2; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MANPAGER=cat PAGER=cat MANWIDTH=80 LC_ALL=C.UTF-8
unset MANPATH MANOPT

# The NAME line's description of a page, as mandb reads it.
description() { lexgrog "$1" | sed -n 's/^[^:]*: "[^ ]* - \(.*\)"$/\1/p' | head -n 1; }

cp -R "$man/man1" "$man/man3" "$work/"
mandb -u -q "$work" || fail "mandb failed on the pages"
names=$(for map in "$@"; do "${CMAKE:-cmake}" -DVERSION_SCRIPT="$map" -P "$here/../cmake/VersionScript.cmake"; done)
[ -n "$names" ] || fail "no exported names found in $*"
while read -r name _; do
  link=$man/man3/$name.3
  target=$(readlink "$link") || { fail "$link is not a link to its family's page"; continue; }
  page=$man/man3/$target
  # From another directory than the pages', as a reader would.
  shown=$(cd / && man -l "$link" 2>"$work/stderr") || fail "man -l $link failed: $(cat "$work/stderr")"
  [ ! -s "$work/stderr" ] || fail "man -l $link: $(cat "$work/stderr")"
  title=$(sed -n 's/^\.TH \([^ ]*\) .*/\1/p' "$page")
  [[ $(head -n 1 <<<"$shown") == "$title("* ]] || fail "man -l $link shows $(head -n 1 <<<"$shown"), not $title"
  expected=$(description "$page")
  whatis=$(whatis -l -M "$work" "$name" 2>&1) || fail "whatis $name: $whatis"
  [[ $whatis == *"- $expected" ]] || fail "whatis $name: $whatis; expected the NAME line of $(basename "$page"): $expected"
done <<<"$names"

# A word of what each family is about, and the page apropos must find by it.
while read -r word page; do
  found=$(apropos -l -M "$work" "$word" 2>&1) || true
  grep -qE "^$page \(3\)" <<<"$found" || fail "apropos $word does not find $page(3): $found"
done <<'WORDS'
timestamp qvjson_timestamp
coded qvjson_codes
list qvjson_names
status qvjson_status
version qvjson_version
arrays qvjson_arrays
calendar qvbase
WORDS

[ $status -eq 0 ] && echo "man index: every name's page renders with man -l; whatis and apropos find each family"
exit $status
