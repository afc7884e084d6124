#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages render without a warning; qvjson(1) names every command
# and option that the tool's help names and every exit status it gives, and
# libqvjson(3) every name that the version script exports, with the version
# node of each added one, and each of those names has a page that leads to
# libqvjson(3).  Every command that the tool's help lists has the same
# synopsis, its own options in it, in the help, in qvjson(1) and in the
# README's table of commands; each of those options has an entry under the
# command in qvjson(1), and every other option that `COMMAND --help` lists,
# an entry under OPTIONS.
#   tests/check_man_pages.sh TOOL QVJSON_1 LIBQVJSON_3 VERSION_SCRIPT README
# The environment's CMAKE is the cmake that reads the version script.
# Texts are searched through here-strings, not pipes: under pipefail a
# writer into `grep -q` may die of SIGPIPE when grep stops at its match.
set -euo pipefail
tool=$1 page1=$2 page3=$3 map=$4 readme=$5
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "man: $*" >&2; status=1; }

for page in "$page1" "$page3"; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
done

# qvjson(1) at the usual width of 80 columns: no name broken by a hyphen
# (a word of dots, underscores, slashes or braces, or one of the tool's),
# and no line stretched by justification, whose gaps of three blanks or
# more would show beside a long name; a gap between a short tag and its
# text, and the lines of the examples, are as they should be.
for page in "$page1"; do
  wide=$(groff -man -Tutf8 -rLL=78n "$page" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
  broken=$(awk '{ if (cut != "") { split($1, next_word, " "); word = cut next_word[1]; sub(/[.,;:)]+$/, "", word); if (word ~ /[._\/{}$]|^qvj/) print word }
                  cut = "" } / *[^ ]+‐$/ { n = split($0, w, " "); cut = substr(w[n], 1, length(w[n]) - length("‐")) }' <<<"$wide")
  [ -z "$broken" ] || fail "$page breaks names with a hyphen: $broken"
  # The header and the footer apart.
  stretched=$(awk 'NR == 1 || /^[^ ].* [^ ]+\([0-9]\)$/ { next } /^[A-Z]/ { examples = ($0 == "EXAMPLES") } examples { next }
                   { line = $0; sub(/^ +/, "", line); indent = length($0) - length(line)
                     if (match(line, /[^ ]   +/)) {
                       gap_end = indent + RSTART + RLENGTH - 1
                       first = substr(line, 1, RSTART) !~ / /
                       rest = substr(line, RSTART + RLENGTH)
                       # A tag and its text at the next indent, nothing wider after.
                       if (!(first && (indent == 7 || indent == 14) && gap_end == indent + 7 && rest !~ /   /)) print }
                   }' <<<"$wide")
  [ -z "$stretched" ] || fail "$page has lines stretched by justification: $stretched"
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
# Each command's synopsis, the same in the help, the page and the README:
# the text of its line before the column of summaries (two blanks), or the
# tag of its entry in COMMANDS, or the first cell of its row in the table.
synopsis_of() { awk -v c="$1" '$1 == c { sub(/^ +/, ""); sub(/  .*/, ""); print; exit }'; }
command_section=$(section COMMANDS <<<"$text1")
options_section=$(section OPTIONS <<<"$text1")
commands_help=$(awk '/^Commands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [a-z]/' <<<"$help")
readme_rows=$(sed -n 's/^| `qvjson \([^`]*\)` |.*/\1/p' "$readme")
option_names() { { grep -oE -- '--[a-z][a-z-]*' || true; } | sort -u; }
for command in $commands; do
  synopsis=$(synopsis_of "$command" <<<"$commands_help")
  # A tag of up to six characters has the entry's text on its line.
  tag=$(awk -v c="$command" '/^       [^ ]/ && $1 == c { print substr($0, 8); exit }' <<<"$command_section")
  row=$(synopsis_of "$command" <<<"$readme_rows")
  if [ "$tag" != "$synopsis" ] && { [ ${#synopsis} -gt 6 ] || [ "${tag:0:$((${#synopsis} + 1))}" != "$synopsis " ]; }; then
    fail "qvjson(1) gives $command as '$tag', the help as '$synopsis'"
  fi
  [ "$row" = "$synopsis" ] || fail "the README gives $command as '$row', the help as '$synopsis'"
  # The command's entry: from its tag to the next tag at the same indent.
  entry=$(awk -v c="$command" '/^       [^ ]/ { on = ($1 == c) } on' <<<"$command_section")
  own=$(option_names <<<"$synopsis")
  listed=$(awk '/^Options/ { on = 1; next } on && /^  -/' <<<"$("$tool" "$command" --help)" | option_names)
  for option in $own; do
    grep -qxE -- " +$option( .*)?" <<<"$entry" || fail "qvjson(1) has no entry for $option under $command"
    grep -qx -- "$option" <<<"$listed" || fail "qvjson $command --help does not list $option"
  done
  for option in $listed; do
    grep -qx -- "$option" <<<"$own" && continue
    grep -qE -- "^       (-[a-z], )?$option( |\$)" <<<"$options_section" ||
      fail "$command takes $option, which qvjson(1) neither gives under $command nor under OPTIONS"
  done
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
