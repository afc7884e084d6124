#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages render without a warning; qvjson(1) names every command
# and option that the tool's help names and every exit status it gives, and
# libqvjson(3) every name that the version script exports.
#   tests/check_man_pages.sh TOOL QVJSON_1 LIBQVJSON_3 VERSION_SCRIPT
set -euo pipefail
tool=$1 page1=$2 page3=$3 map=$4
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
commands=$(printf '%s\n' "$help" | awk '/^Commands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "no commands found in qvjson --help"
options=$(printf '%s\n' "$help" | grep -oE '(^|[ [,|])--?[a-z][a-z-]*' | sed 's/^[ [,|]//' | sort -u)
for command in $commands; do
  printf '%s\n' "$text1" | section COMMANDS | grep -qE "^ +$command( |$)" ||
    fail "qvjson(1) has no entry for the command $command"
  options+=$'\n'$("$tool" "$command" --help | { grep -oE '(^|[ [,|])--?[a-z][a-z-]*' || true; } | sed 's/^[ [,|]//')
done
for option in $(printf '%s\n' "$options" | sort -u); do
  printf '%s\n' "$text1" | grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" || fail "qvjson(1) does not name $option"
done
# The exit statuses the help gives, each an entry of EXIT STATUS.
codes=$(printf '%s\n' "$help" | awk '/^Exit status/ { on = 1 } on' | grep -oE '(^|[ :;(])[0-9]( |$)' | tr -dc '0-9\n' | sort -u)
[ -n "$codes" ] || fail "no exit status found in qvjson --help"
for code in $codes; do
  printf '%s\n' "$text1" | section "EXIT STATUS" | grep -qE "^ +$code( |\$)" ||
    fail "qvjson(1) gives no meaning to exit status $code"
done

names=$(awk '/global:/ { on = 1; next } /local:/ { on = 0 } on { gsub(/[ ;]/, ""); if ($0 != "") print }' "$map")
for name in $names; do
  printf '%s\n' "$text3" | grep -qw -- "$name" || fail "libqvjson(3) does not name $name"
done
# The version macros, not the include guard.
for macro in $(grep -oE '^#define QVJSON_VERSION_[A-Z]+ +[^ ]' "$(dirname "$map")/qvjson_version.h.in" | awk '{ print $2 }'); do
  printf '%s\n' "$text3" | grep -qw -- "$macro" || fail "libqvjson(3) does not name $macro"
done

[ $status -eq 0 ] && echo "man: both pages render cleanly and follow the help and the interface"
exit $status
