#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# How the tool's messages show each character, against Python's Unicode
# database as the oracle: controls as \xHH, characters that would not show
# or would reorder the line (format characters, line and paragraph
# separators, private use, noncharacters, the invisible letters and marks
# that Unicode makes default-ignorable) as \u{hex}, every other assigned
# character as it stands.  Characters this Python does not know yet may go
# either way.  Every code point of planes 0, 1 and 14, and a spread of the
# others; the line feed ends a line and is left out.
#   tests/tool_unicode_test.py TOOL
import re
import subprocess
import sys
import unicodedata

tool = sys.argv[1]
# Default-ignorable letters and marks (fillers, variation selectors, the
# combining grapheme joiner), which are not format characters.
ignorable = {0x034F, 0x115F, 0x1160, 0x17B4, 0x17B5, 0x180B, 0x180C, 0x180D, 0x180F, 0x3164,
             0xFFA0}
ignorable.update(range(0xFE00, 0xFE10))
ignorable.update(range(0xE0100, 0xE01F0))

points = [c for c in range(0x30000) if not 0xD800 <= c <= 0xDFFF and c != 0x0A and (c < 0x20000 or c % 97 == 0)]
points += [c for c in range(0x30000, 0x110000) if c >> 16 == 14 or c % 97 == 0 or c & 0xFFFE == 0xFFFE]
lines = "".join("a%sb\n" % chr(c) for c in points).encode("utf-8", "surrogatepass")
run = subprocess.run([tool, "encode", "job_type"], input=lines, capture_output=True)
shown = {}
for line in run.stderr.decode("utf-8").splitlines():
    found = re.match(r'qvjson: encode job_type: line (\d+): "a(.*)b" is not an integer$', line)
    if found is None:
        print("unicode: a message of another form: %r" % line)
        sys.exit(1)
    shown[points[int(found.group(1)) - 1]] = found.group(2)

failures = []
for c in points:
    ch = chr(c)
    category = unicodedata.category(ch)
    got = shown.get(c)
    if category == "Cc":
        expected = "".join("\\x%02x" % b for b in ch.encode("utf-8"))
    elif ch in '"\\':
        expected = "\\" + ch
    elif category in ("Cf", "Zl", "Zp", "Co") or c & 0xFFFE == 0xFFFE or \
            0xFDD0 <= c <= 0xFDEF or c in ignorable:
        expected = "\\u{%x}" % c
    elif category == "Cn":
        if got not in (ch, "\\u{%x}" % c):
            failures.append("U+%04X (unassigned here) shown as %r" % (c, got))
        continue
    else:
        expected = ch
    if got != expected:
        failures.append("U+%04X (%s) shown as %r, not %r" % (c, category, got, expected))
for failure in failures[:40]:
    print("unicode: " + failure)
if failures:
    print("unicode: %d characters shown wrongly" % len(failures))
    sys.exit(1)
print("unicode: %d code points shown as Unicode %s has them" % (len(points), unicodedata.unidata_version))
