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
#
# Then bytes that may not be UTF-8, against Python's UTF-8 decoder: every
# pair of bytes after a byte above 0x7F, and the longer sequences around
# each bound of a lead byte (overlong forms, surrogates, beyond U+10FFFF,
# cut short).  decode refuses a text as "not valid UTF-8" exactly where
# Python's decoder does, and shows as \xHH exactly the bytes that the
# decoder cannot take.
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


def expected_form(ch):
    """How a message shows a character of valid UTF-8; None for either."""
    c = ord(ch)
    category = unicodedata.category(ch)
    if category == "Cc":
        return "".join("\\x%02x" % b for b in ch.encode("utf-8"))
    if ch in '"\\':
        return "\\" + ch
    if category in ("Cf", "Zl", "Zp", "Co") or c & 0xFFFE == 0xFFFE or \
            0xFDD0 <= c <= 0xFDEF or c in ignorable:
        return "\\u{%x}" % c
    if category == "Cn":
        return None
    return ch


for c in points:
    ch = chr(c)
    got = shown.get(c)
    expected = expected_form(ch)
    if expected is None:
        if got not in (ch, "\\u{%x}" % c):
            failures.append("U+%04X (unassigned here) shown as %r" % (c, got))
    elif got != expected:
        failures.append("U+%04X (%s) shown as %r, not %r" % (c, unicodedata.category(ch), got,
                                                          expected))

# ---- Bytes that may not be UTF-8.
sequences = [bytes([lead, second]) for lead in range(0x80, 0x100) for second in range(0x100)
             if second != 0x0A]
edges = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF]
sequences += [bytes([lead, second, third]) for lead in range(0xC0, 0x100) for second in edges
              for third in edges if 0x0A not in (second, third)]
sequences += [bytes([lead, second, third, fourth]) for lead in range(0xE0, 0x100)
              for second in edges for third in (0x41, 0x80, 0xBF) for fourth in (0x41, 0x80, 0xBF)]
sequences += [b"\xf8\x88\x80\x80\x80", b"\xfc\x84\x80\x80\x80\x80", b"\xf4\x8f\xbf\xbf",
              b"\xf4\x90\x80\x80", b"\xed\x9f\xbf", b"\xed\xa0\x80", b"\xef\xbf\xbf"]
lines = b"".join(b"a" + sequence + b"b\n" for sequence in sequences)
run = subprocess.run([tool, "decode", "job_type"], input=lines, capture_output=True)
verdicts = {}
for line in run.stderr.decode("utf-8").splitlines():
    found = re.match(r'qvjson: decode job_type: line (\d+): "a(.*)b" '
                     r'(is not valid UTF-8|is neither a name of job_type|holds a NUL byte)', line)
    if found is None:
        print("unicode: a message of another form: %r" % line)
        sys.exit(1)
    verdicts[int(found.group(1)) - 1] = (found.group(2), found.group(3))
if len(verdicts) != len(sequences):
    failures.append("%d messages for %d texts" % (len(verdicts), len(sequences)))
for number, sequence in enumerate(sequences):
    text = b"a" + sequence + b"b"
    try:
        text.decode("utf-8")
        valid = True
    except UnicodeDecodeError:
        valid = False
    shown_as, verdict = verdicts.get(number, (None, None))
    if verdict != "holds a NUL byte" and (verdict == "is not valid UTF-8") == valid:
        failures.append("%r: %s, where Python's decoder %s it" %
                        (sequence, verdict, "takes" if valid else "refuses"))
    # Each byte the decoder cannot take as \xHH, every character as above.
    # A character this Python does not know yet may go either way.
    expected = [""]
    for ch in sequence.decode("utf-8", "surrogateescape"):
        if 0xDC80 <= ord(ch) <= 0xDCFF:
            forms = ["\\x%02x" % (ord(ch) - 0xDC00)]
        else:
            form = expected_form(ch)
            forms = [form] if form is not None else [ch, "\\u{%x}" % ord(ch)]
        expected = [before + form for before in expected for form in forms]
    if shown_as not in expected:
        failures.append("%r shown as %r, not %r" % (sequence, shown_as, expected[0]))

for failure in failures[:40]:
    print("unicode: " + failure)
if failures:
    print("unicode: %d characters or byte sequences shown or judged wrongly" % len(failures))
    sys.exit(1)
print("unicode: %d code points shown as Unicode %s has them, %d byte sequences judged and "
      "shown as Python's UTF-8 decoder reads them" % (len(points), unicodedata.unidata_version,
                                                      len(sequences)))
