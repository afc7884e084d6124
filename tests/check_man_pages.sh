#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages render without a warning; qvjson(1) names every command
# and option that the tool's help names and every exit status it gives, and
# libqvjson(3) every name that the version script exports, with the version
# node of each added one, and each of those names has a page that leads to
# libqvjson(3).
#   tests/check_man_pages.sh TOOL QVJSON_1 LIBQVJSON_3 VERSION_SCRIPT
# The environment's CMAKE is the cmake that reads the version script.
# Texts are searched through here-strings, not pipes: under pipefail a
# writer into `grep -q` may die of SIGPIPE when grep stops at its match.
set -euo pipefail
tool=$1 page1=$2 page3=$3 map=$4
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "man: $*" >&2; status=1; }

for page in "$page1" "$page3"; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
done

# Plain text, one paragraph a line, nothing hyphenated.
render() { groff -man -Tascii -rLL=5000n -rHY=0 -P-cbou "$1" 2>/dev/null; }
text1=$(render "$page1")
text3=$(render "$page3")
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) } on'; }

help=$("$tool" --help)
commands=$(awk '/^Commands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }' <<<"$help")
[ -n "$commands" ] || fail "no commands found in qvjson --help"
options=$(grep -oE '(^|[ [,|])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[ [,|]//' | sort -u)
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$(section COMMANDS <<<"$text1")" ||
    fail "qvjson(1) has no entry for the command $command"
  command_help=$("$tool" "$command" --help)
  options+=$'\n'$({ grep -oE '(^|[ [,|])--?[a-z][a-z-]*' <<<"$command_help" || true; } | sed 's/^[ [,|]//')
done
for option in $(sort -u <<<"$options"); do
  grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text1" || fail "qvjson(1) does not name $option"
done
# The exit statuses the help gives, each an entry of EXIT STATUS.
codes=$(awk '/^Exit status/ { on = 1 } on' <<<"$help" | grep -oE '(^|[ :;(])[0-9]( |$)' | tr -dc '0-9\n' | sort -u)
[ -n "$codes" ] || fail "no exit status found in qvjson --help"
for code in $codes; do
  grep -qE "^ +$code( |\$)" <<<"$(section "EXIT STATUS" <<<"$text1")" ||
    fail "qvjson(1) gives no meaning to exit status $code"
done

# Every exported name of every node, with its node.
exports=$("${CMAKE:-cmake}" -DVERSION_SCRIPT="$map" -P "$here/../cmake/VersionScript.cmake")
[ -n "$exports" ] || fail "no exported names found in $map"
while read -r name node; do
  grep -qw -- "$name" <<<"$text3" || fail "libqvjson(3) does not name $name"
  # Its page of its own name leads to libqvjson(3).
  link=$(dirname "$page3")/man3/$name.3
  [ "$(cat "$link" 2>/dev/null)" = ".so man3/libqvjson.3" ] || fail "$link does not lead to libqvjson.3"
  # Added names say the node they came with.
  if [ "$node" != QVJSON_1.0 ]; then
    grep -q -- "$node" <<<"$text3" || fail "libqvjson(3) does not name the version node $node of $name"
  fi
done <<<"$exports"
# The version macros, not the include guard.
for macro in $(grep -oE '^#define QVJSON_VERSION_[A-Z]+ +[^ ]' "$(dirname "$map")/qvjson_version.h.in" | awk '{ print $2 }'); do
  grep -qw -- "$macro" <<<"$text3" || fail "libqvjson(3) does not name $macro"
done

[ $status -eq 0 ] && echo "man: both pages render cleanly and follow the help and the interface"
exit $status
