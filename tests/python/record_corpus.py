# SPDX-License-Identifier: MIT
"""A generated corpus of field maps and JSON Lines records for the tests
that hold the record doors (the C interface, the tool, Python's text and
dict interfaces) to one answer.  Seeded and deterministic: the same seed
gives the same maps and the same bytes.

The records are written as text, not through json.dumps, so that they
carry what a writer may put in a line: blanks between the tokens, numbers
of every spelling, escapes, duplicate names, nested arrays, nulls and
absences, and lines that are not records at all."""

from __future__ import annotations

import random
from typing import Callable, NamedTuple, Sequence

# Top-level names and steps of pointers, some needing ~0 and ~1.
NAMES = ["a", "job_state", "t", "s", "x y", "\u00e9t\u00e9", "a/b", "~t", "*", "0"]
STEPS = ["jobs", "attempts", "n", "times", "p~q", "r/s"]

INTS = ["0", "-0", "1", "2", "3", "17", "-4", "99", "2147483647", "2147483648", "-2147483649",
        "1592048112", "1370088000", "-1", "253402300799", "253402300800", "-62135596801",
        "9223372036854775807", "18446744073709551615", "-9223372036854775809",
        "100000000000000000000000"]  # fmt: skip
REALS = ["0.918", "1e2", "1E+22", "-0.0", "1592048112.0", "1370088000.25", "1370088000.1",
         "1.5e9", "1e400", "-1e-400", "1370088000.1234567", "8589934592.5", "-1.5",
         "1370088000.0999999", "0.0", "1e-7", "2.5E-1", "-8589934592.25", "1370088000.000001"]  # fmt: skip
TIMES = ["2013-06-01 12:00:00 UTC", "2013-06-01 12:00:00.25 UTC", "2013-06-01 12:00:00.250 UTC",
         "2013-6-1 12:0:0 UTC", "2013-06-00 00:00:00 UTC", "2013-02-30 00:00:00 UTC",
         "1697-10-17 11:03:28.5 UTC", "2013-06-01 12:00:60 UTC", " 2013-06-01 12:00:00 UTC",
         "2013-06-01 12:00:00.1234567 UTC", "0000-01-01 00:00:00 UTC", "-999-01-01 00:00:00 UTC",
         "2300-01-01 00:00:00.5 UTC", "1970-01-01 00:00:00 UTC", "not a time", "2013-13-01 00:00:00 UTC"]  # fmt: skip
CODE_TEXTS = ["UnknownValue 99", "UnknownValue 1", "UnknownValue 4294967297", "UnknownValue -1",
              "UnknownValue 99999999999999999999", "UnknownValue x", "Actve", "", "UnknownValue  7",
              "UnknownValue 2147483648"]  # fmt: skip
# String bodies as a JSON text spells them: escapes of every form.
ESCAPED = [r"\u0041ctive", r"Act\u0069ve", r"\/", r"\u00e9", r"\ud83d\ude00", r"a\nb", r"\"q\"",
           r"\\", r"\t", r"\u0000", r"\u001f", "\u00e9\u202e", r"\u20ac"]  # fmt: skip
BLANKS = ["", "", "", "", " ", "  ", "\t", " \t "]


class Corpus(NamedTuple):
    """One field map (PATH, KIND pairs, in order) and its lines (bytes,
    without line feeds)."""

    fields: list[tuple[str, str]]
    lines: list[bytes]


def quote(body: str) -> str:
    return '"' + body + '"'


def plain(text: str) -> str:
    """text as a JSON string, every character that needs it escaped."""
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif ord(c) < 0x20:
            out.append(f"\\u{ord(c):04x}")
        else:
            out.append(c)
    return quote("".join(out))


def escape_token(token: str) -> str:
    return token.replace("~", "~0").replace("/", "~1")


class Generator:
    def __init__(self, seed: int, stems: Sequence[str], texts: Callable[[str], list[str]],
                 statuses: list[str]) -> None:  # fmt: skip
        self.random = random.Random(seed)
        self.stems = list(stems)
        self.texts = texts  # a kind's stem -> the texts of its named codes
        self.statuses = statuses

    # ---- Maps

    def path(self) -> str:
        r = self.random
        if r.random() < 0.35:
            return r.choice(NAMES)
        tokens = [r.choice(STEPS + NAMES[:3])]
        for _ in range(r.randint(0, 3)):
            tokens.append(r.choice(["*", "*", "0", "1", "state", "t", "reason", "*"]))
        if tokens[-1] in ("*", "0", "1") and r.random() < 0.5:
            tokens.append(r.choice(["state", "t"]))
        return "".join("/" + escape_token(token) for token in tokens)

    def kind(self) -> str:
        r = self.random
        return r.choice(self.stems + ["time", "time", "time", "status"])

    def fields(self) -> list[tuple[str, str]]:
        count = self.random.randint(1, 6)
        return [(self.path(), self.kind()) for _ in range(count)]

    # ---- Values

    def number(self) -> str:
        r = self.random
        return r.choice(INTS) if r.random() < 0.5 else r.choice(REALS)

    def string(self) -> str:
        r = self.random
        roll = r.random()
        if roll < 0.25:
            return plain(r.choice(TIMES))
        if roll < 0.5:
            stem = r.choice(self.stems)
            return plain(r.choice(self.texts(stem) + CODE_TEXTS))
        if roll < 0.6 and self.statuses:
            return plain(r.choice(self.statuses))
        if roll < 0.85:
            return quote(r.choice(ESCAPED))
        return plain(r.choice(NAMES))

    def scalar(self) -> str:
        r = self.random
        roll = r.random()
        if roll < 0.45:
            return self.number()
        if roll < 0.8:
            return self.string()
        return r.choice(["null", "true", "false", "null"])

    def value_for(self, kind: str) -> str:
        """A value a member of the kind may hold: mostly what converts one
        way or the other, sometimes anything."""
        r = self.random
        roll = r.random()
        if roll < 0.1:
            return "null"
        if roll < 0.2:
            return self.anything(1)
        if kind == "time":
            if roll < 0.6:
                return r.choice(INTS[:14] + REALS)
            return plain(r.choice(TIMES))
        if kind == "status":
            if roll < 0.6 or not self.statuses:
                return r.choice(INTS[:12])
            return plain(r.choice(self.statuses + CODE_TEXTS[:3]))
        if roll < 0.55:
            return r.choice(INTS[:12])
        if roll < 0.9:
            return plain(r.choice(self.texts(kind)))
        return plain(r.choice(CODE_TEXTS))

    def anything(self, depth: int) -> str:
        r = self.random
        if depth > 3 or r.random() < 0.6:
            return self.scalar()
        if r.random() < 0.5:
            items = [self.anything(depth + 1) for _ in range(r.randint(0, 3))]
            return self.array(items)
        members = [(plain(r.choice(NAMES + STEPS)), self.anything(depth + 1))
                   for _ in range(r.randint(0, 3))]  # fmt: skip
        return self.object(members)

    # ---- Containers, with blanks

    def blank(self) -> str:
        return self.random.choice(BLANKS)

    def array(self, items: list[str]) -> str:
        if not items:
            return "[" + self.blank() + "]"
        b = self.blank
        return "[" + ",".join(b() + item + b() for item in items) + "]"

    def object(self, members: list[tuple[str, str]]) -> str:
        if not members:
            return "{" + self.blank() + "}"
        b = self.blank
        return "{" + ",".join(b() + key + b() + ":" + b() + value + b() for key, value in members) + "}"

    # ---- Records

    def build(self, tokens: list[str], kind: str) -> str:
        """A value reached by tokens, holding a member of the kind at their end."""
        r = self.random
        if not tokens:
            return self.value_for(kind)
        token, rest = tokens[0], tokens[1:]
        if token == "*" or (token.isdigit() and r.random() < 0.8):
            count = int(token) + 1 + r.randint(0, 1) if token.isdigit() else r.randint(0, 3)
            if r.random() < 0.1:
                return self.anything(2)  # not an array: the path ends here
            return self.array([self.build(rest, kind) for _ in range(count)])
        members = [(plain(token), self.build(rest, kind))]
        return self.object(self.sprinkle(members))

    def sprinkle(self, members: list[tuple[str, str]]) -> list[tuple[str, str]]:
        """members with other members around them, and now and then one
        of them given twice."""
        r = self.random
        out = list(members)
        for _ in range(r.randint(0, 2)):
            out.insert(r.randint(0, len(out)), (plain(r.choice(STEPS + ["id", "size"])), self.anything(2)))
        if out and r.random() < 0.06:
            key, _ = r.choice(out)
            out.insert(r.randint(0, len(out)), (key, self.anything(2)))
        return out

    def record(self, fields: list[tuple[str, str]]) -> str:
        r = self.random
        members: list[tuple[str, str]] = []
        seen: dict[str, int] = {}
        for path, kind in fields:
            if r.random() < 0.12:
                continue  # absent
            if path.startswith("/"):
                tokens = [t.replace("~1", "/").replace("~0", "~") for t in path[1:].split("/")]
            else:
                tokens = [path]
            head = plain(tokens[0])
            value = self.build(tokens[1:], kind)
            if head in seen and r.random() < 0.9:
                continue  # one member of that name, mostly
            seen[head] = len(members)
            members.append((head, value))
        return self.blank() + self.object(self.sprinkle(members)) + self.blank()

    def broken(self, line: str) -> bytes:
        r = self.random
        data = line.encode()
        roll = r.randint(0, 11)
        if roll == 0 and len(data) > 1:
            return data[: r.randint(1, len(data) - 1)]
        if roll == 1:
            return data + b" x"
        if roll == 2:
            return b"[" + data + b"]"
        if roll == 3:
            return b"not JSON"
        if roll == 4:
            return b""
        if roll == 5:
            return b" \t "
        if roll == 6:
            return b'{"job_state":1\x00}'
        if roll == 7:
            return b'{"n":[1\x00,2.5\x00]}'
        if roll == 8:
            return b'{"a":"x\x01y","t":0}'
        if roll == 9:
            return b'{"a":"\xff","job_state":2}'
        if roll == 10:
            return data + b"\x00"
        return b'{"a":\x1b[2J}'

    def corpus(self, lines: int) -> Corpus:
        fields = self.fields()
        out = []
        for _ in range(lines):
            line = self.record(fields)
            out.append(self.broken(line) if self.random.random() < 0.08 else line.encode())
        return Corpus(fields, out)
