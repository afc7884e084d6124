#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages of a build's man/ directory render without a warning;
# qvjson(1) names every command and option that the tool's help names and
# every exit status it gives, and at the width of a terminal breaks no name
# with a hyphen and stretches no line.  Every command of the tool's help has
# the same synopsis, its own options in it, in `COMMAND --help`, in
# qvjson(1) and in the README's table of commands (the environment's
# README); each of those options has an entry under the command in
# qvjson(1), and every other option that `COMMAND --help` lists, an entry
# under OPTIONS.  Every name that a version script exports has
# a page of its own name, a link to its family's page, which names it, and
# the version node of a name added after the first; each family's NAME line
# is its own; the version macros are named on the page of the version.  The
# numbers a library page gives in its DESCRIPTION and RETURN VALUE (bounds,
# sizes, codes) are numbers of the header that its SYNOPSIS includes or of
# another header it names: the reference that the page follows.
#   tests/check_man_pages.sh TOOL MAN_DIR HEADER_DIRS VERSION_SCRIPT...
# HEADER_DIRS: the directories of the headers, separated by colons.  The
# environment's CMAKE is the cmake that reads the version scripts.  Texts
# are searched through here-strings, not pipes: under pipefail a writer into
# `grep -q` may die of SIGPIPE when grep stops at its match.
set -euo pipefail
tool=$1 man=$2 header_dirs=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
status=0
fail() { echo "man: $*" >&2; status=1; }

pages=$(find "$man/man1" "$man/man3" -type f -name '*.[0-9]' | sort)
[ -n "$pages" ] || fail "no pages in $man"
for page in $pages; do
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
done

# Plain text, one paragraph a line, nothing hyphenated.
render() { groff -man -Tascii -rLL=5000n -rHY=0 -P-cbou "$1" 2>/dev/null; }
section() { awk -v name="$1" '/^[A-Z]/ { on = ($0 == name) } on'; }

# ---- qvjson(1) and the tool's help.
text1=$(render "$man/man1/qvjson.1")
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
# Each command's synopsis, the same in its help, the page and the README:
# its usage line, continued on the lines up to a blank one, or the tag of
# its entry in COMMANDS, or the first cell of its row of the table.
command_section=$(section COMMANDS <<<"$text1")
options_section=$(section OPTIONS <<<"$text1")
readme_rows=$(sed -n 's/^| `qvjson \([^`]*\)` |.*/\1/p' "${README:?the README to check}" | sed 's/\\|/|/g')
option_names() { { grep -oE -- '--[a-z][a-z-]*' || true; } | sort -u; }
for command in $commands; do
  command_help=$("$tool" "$command" --help)
  synopsis=$(awk 'NR == 1 { sub(/^Usage: qvjson /, ""); line = $0; next }
                  /^$/ { print line; exit } { sub(/^ +/, ""); line = line " " $0 }' <<<"$command_help")
  # A tag of up to six characters has the entry's text on its line.
  tag=$(awk -v c="$command" '/^       [^ ]/ && $1 == c { print substr($0, 8); exit }' <<<"$command_section")
  row=$(awk -v c="$command" '$1 == c { print; exit }' <<<"$readme_rows")
  if [ "$tag" != "$synopsis" ] && { [ ${#synopsis} -gt 6 ] || [ "${tag:0:$((${#synopsis} + 1))}" != "$synopsis " ]; }; then
    fail "qvjson(1) gives $command as '$tag', its help as '$synopsis'"
  fi
  [ "$row" = "$synopsis" ] || fail "the README gives $command as '$row', its help as '$synopsis'"
  # The command's entry: from its tag to the next tag at the same indent.
  entry=$(awk -v c="$command" '/^       [^ ]/ { on = ($1 == c) } on' <<<"$command_section")
  own=$(option_names <<<"$synopsis")
  listed=$(awk '/^Options/ { on = 1; next } on && /^  -/' <<<"$command_help" | option_names)
  for option in $own; do
    grep -qxE -- " +$option( .*)?" <<<"$entry" || fail "qvjson(1) has no entry for $option under $command"
    grep -qx -- "$option" <<<"$listed" || fail "qvjson $command --help does not list $option"
  done
  for option in $listed; do
    grep -qx -- "$option" <<<"$own" && continue
    grep -qE -- "^       (-[a-z], )?$option( |\$)" <<<"$options_section" ||
      fail "$command takes $option, which qvjson(1) gives neither under $command nor under OPTIONS"
  done
done

# At the usual width of 80 columns: no name broken by a hyphen (a word of
# dots, underscores, slashes or braces, or one of the tool's), and no line
# stretched by justification, whose gaps of three blanks or more would
# show beside a long name; a gap between a short tag and its text, and the
# lines of the examples, are as they should be.
wide=$(groff -man -Tutf8 -rLL=78n "$man/man1/qvjson.1" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g')
broken=$(awk '{ if (cut != "") { split($1, next_word, " "); word = cut next_word[1]; sub(/[.,;:)]+$/, "", word); if (word ~ /[._\/{}$]|^qvj/) print word }
                cut = "" } / *[^ ]+‐$/ { n = split($0, w, " "); cut = substr(w[n], 1, length(w[n]) - length("‐")) }' <<<"$wide")
[ -z "$broken" ] || fail "qvjson(1) breaks names with a hyphen: $broken"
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
[ -z "$stretched" ] || fail "qvjson(1) has lines stretched by justification: $stretched"

# The exit statuses the help gives, each an entry of EXIT STATUS.
codes=$(awk '/^Exit status/ { on = 1 } on' <<<"$help" | grep -oE '(^|[ :;(])[0-9]( |$)' | tr -dc '0-9\n' | sort -u)
[ -n "$codes" ] || fail "no exit status found in qvjson --help"
for code in $codes; do
  grep -qE "^ +$code( |\$)" <<<"$(section "EXIT STATUS" <<<"$text1")" ||
    fail "qvjson(1) gives no meaning to exit status $code"
done

# ---- Every exported name of every node: its link, its family's page, its node.
for map in "$@"; do
  exports=$("${CMAKE:-cmake}" -DVERSION_SCRIPT="$map" -P "$here/../cmake/VersionScript.cmake")
  [ -n "$exports" ] || fail "no exported names found in $map"
  first_node=$(head -n 1 <<<"$exports" | awk '{ print $2 }')
  while read -r name node; do
    link=$man/man3/$name.3
    target=$(readlink "$link" 2>/dev/null) || { fail "$link is not a link to its family's page"; continue; }
    [[ $target != */* && -f $man/man3/$target ]] || { fail "$link leads to $target, no page of man3"; continue; }
    text=$(render "$man/man3/$target")
    grep -qw -- "$name" <<<"$text" || fail "${target%.3}(3), the page $name leads to, does not name it"
    # Added names say the node they came with, in a paragraph that names
    # them; no paragraph that names a name gives it another node.
    said=$({ grep -w -- "$name" <<<"$text" || true; } | { grep -oE 'version node [A-Z]+_[0-9.]*[0-9]' || true; } |
      sed 's/^version node //' | sort -u | tr '\n' ' ')
    said=${said% }
    source="man/${target%.3}.3.in, or for the kinds' functions the lists that man/CMakeLists.txt makes from the nodes of qvjson_kinds.h"
    if [ "$node" != "$first_node" ] && [ "$said" != "$node" ]; then
      fail "${target%.3}(3) gives $name the version node ${said:-(none)}, not $node ($map): mend $source"
    elif [ "$node" = "$first_node" ] && [ -n "$said" ] && [ "$said" != "$node" ]; then
      fail "${target%.3}(3) gives $name the version node $said, not $node ($map): mend $source"
    fi
  done <<<"$exports"
done

# ---- Each page's NAME line is its own, as whatis shows it.
descriptions=$(for page in $pages; do section NAME <<<"$(render "$page")" | sed -n '2s/.* - //p'; done)
duplicated=$(sort <<<"$descriptions" | uniq -d)
[ -z "$duplicated" ] || fail "pages share the NAME line: $duplicated"

# The version macros, not the include guard, on the page of the version.
version_page=$man/man3/$(readlink "$man/man3/qvjson_version_str.3")
header_path() {
  local dir
  for dir in ${header_dirs//:/ }; do
    [ -f "$dir/$1" ] && { echo "$dir/$1"; return; }
  done
  return 1
}
version_header=$(header_path qvjson_version.h.in) || fail "no qvjson_version.h.in in $header_dirs"
for macro in $(grep -oE '^#define QVJSON_VERSION_[A-Z]+ +[^ ]' "$version_header" | awk '{ print $2 }'); do
  grep -qw -- "$macro" <<<"$(render "$version_page")" || fail "$(basename "$version_page") does not name $macro"
done

# ---- The numbers of a library page's description are its header's.
numbers() { grep -oE '[0-9]+' | sort -u; }
for page in $(find "$man/man3" -type f -name '*.3' | sort); do
  text=$(render "$page")
  include=$(section SYNOPSIS <<<"$text" | sed -n 's/^ *#include <\(.*\)>.*/\1/p' | head -n 1)
  header_path "$include" >/dev/null || { fail "$(basename "$page"): no header $include in $header_dirs"; continue; }
  # The header of the SYNOPSIS and every other header that the page names.
  known=$(for name in $include $(grep -oE '[A-Za-z_]+[.]hp?p?' <<<"$text" | sort -u); do
    if header=$(header_path "$name"); then numbers <"$header"; fi
  done | sort -u)
  for number in $(section DESCRIPTION <<<"$text" | numbers) $(section "RETURN VALUE" <<<"$text" | numbers); do
    grep -qx -- "$number" <<<"$known" || fail "$(basename "$page") says $number, which neither $include nor another header it names does"
  done
done

[ $status -eq 0 ] && echo "man: the pages render cleanly and follow the help, the interface and the headers"
exit $status
