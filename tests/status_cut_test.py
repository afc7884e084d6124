#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The cut of a long status message against Python's UTF-8 decoder as the
# oracle.  A message longer than 1023 bytes is cut there, unless the cut
# falls inside a character that Python decodes whole, which then goes
# before the cut; the message gives NULL where what is kept is not UTF-8.
# Every lead byte, with second bytes at each bound of its ranges and
# continuation bytes or not after it, at each place before, across and
# after the cut, the message ending there or going on; and the same bytes
# in short messages, which are only checked as UTF-8.
#   tests/status_cut_test.py STATUS_CUT_PROGRAM
import subprocess
import sys

CUT = 1023


def expected(message):
    """What json_ec_status gives for the message: its bytes, or None."""
    cut = min(len(message), CUT)
    if len(message) > CUT:
        for start in range(CUT - 1, CUT - 4, -1):
            for size in (2, 3, 4):
                if start + size <= CUT or start + size > len(message):
                    continue
                try:
                    whole = len(message[start:start + size].decode("utf-8")) == 1
                except UnicodeDecodeError:
                    whole = False
                if whole:
                    cut = start
    kept = message[:cut]
    try:
        kept.decode("utf-8")
    except UnicodeDecodeError:
        return None
    return kept


program = sys.argv[1]
edges = [0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF]
sequences = [bytes([lead, second, third, fourth]) for lead in range(0x80, 0x100) for second in edges
             for third in (0x80, 0xBF, 0x41) for fourth in (0x80, 0x41)]
sequences = [sequence.replace(b"\0", b"\1") for sequence in sequences]
cases = []
for sequence in sequences:
    # The sequence starting four bytes before the cut to one after it,
    # the message ending with it or going on.
    for before in range(1, 6):
        for tail in (b"", b"y"):
            cases.append((CUT - before, sequence + tail))
    for prefix in (0, 7):
        cases.append((prefix, sequence))
lines = "".join("%d %s\n" % (prefix, rest.hex()) for prefix, rest in cases)
run = subprocess.run([program], input=lines.encode(), capture_output=True)
if run.returncode != 0:
    print("status_cut: the program failed: %s" % run.stderr.decode(errors="replace"))
    sys.exit(1)
answers = run.stdout.decode().splitlines()
if len(answers) != len(cases):
    print("status_cut: %d answers to %d messages" % (len(answers), len(cases)))
    sys.exit(1)

failures = []
for (prefix, rest), answer in zip(cases, answers):
    want = expected(b"x" * prefix + rest)
    if answer == "null":
        got = None
    else:
        length, xs, tail = (answer.split(" ") + [""])[:3]
        kept = min(prefix, int(length))
        got = b"x" * kept + bytes.fromhex(tail) if xs == "1" else b"?"
    if got != want:
        failures.append("%d x and %s: %s, not %s" % (prefix, rest.hex(),
                                                     "NULL" if got is None else got[prefix - 8:].hex(),
                                                     "NULL" if want is None else want[prefix - 8:].hex()))
for failure in failures[:40]:
    print("status_cut: " + failure)
if failures:
    print("status_cut: %d of %d messages cut or judged wrongly" % (len(failures), len(cases)))
    sys.exit(1)
print("status_cut: %d messages cut and judged as Python's UTF-8 decoder reads them" % len(cases))
