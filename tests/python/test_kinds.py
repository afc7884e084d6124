# SPDX-License-Identifier: MIT
"""The kinds against the tool, which runs the same library's converters in C:
every kind's text, code and parse over the codes near every name's code and
the bounds of int, every name of every kind with a byte changed, unknown-value
forms with signs, white space and overflow, and arbitrary text.  Where the
tool is no oracle (a NUL in the text, which it refuses, and a lone surrogate,
which no UTF-8 holds) the rules are tested on their own.  The names and enums
against tests/data/<kind>.tsv."""

from __future__ import annotations

import keyword
import os
import string
import subprocess
import sys
from typing import Any, Callable, Iterator

import pytest
from hypothesis import given
from hypothesis import strategies as st

import qvjson
from support import INT_MAX, INT_MIN, CoProcess, build_file, literal

KINDS = list(qvjson.kinds.values())
STEMS = [kind.stem for kind in KINDS]
ALL_NAMES = sorted({name.text for kind in KINDS for name in kind.names.values()})

# Text the tool takes: no NUL (it refuses one), no lone surrogate (no UTF-8).
tool_text = st.text(st.characters(blacklist_categories=("Cs",), blacklist_characters="\0"))


def expect_text(tool: Callable[..., CoProcess], kind: qvjson.Kind[Any], code: int) -> None:
    assert kind.text(code) == tool("encode", kind.stem).ask(str(code)), (kind.stem, code)


def expect_reading(tool: Callable[..., CoProcess], kind: qvjson.Kind[Any], text: str) -> None:
    known = tool("decode", kind.stem).ask(literal(text))
    assert kind.parse(text) == known, (kind.stem, text)
    assert kind.code(text) == (kind.fallback if known is None else known), (kind.stem, text)


# ---- Codes to texts


def codes_near_names(kind: qvjson.Kind[Any]) -> set[int]:
    near = {code + step for code in kind.names for step in range(-3, 4)}
    bounds = {INT_MIN, INT_MIN + 1, -(2**16), -1, 0, 1, 2**16, INT_MAX - 1, INT_MAX}
    return {code for code in near | bounds if INT_MIN <= code <= INT_MAX}


@pytest.mark.parametrize("stem", STEMS)
def test_text_near_every_name_and_at_the_bounds(tool: Callable[..., CoProcess], stem: str) -> None:
    kind = qvjson.kinds[stem]
    for code in sorted(codes_near_names(kind)):
        expect_text(tool, kind, code)


@pytest.mark.parametrize("stem", STEMS)
@given(code=st.integers(INT_MIN, INT_MAX))
def test_text_of_any_int(tool: Callable[..., CoProcess], stem: str, code: int) -> None:
    expect_text(tool, qvjson.kinds[stem], code)


# ---- Texts to codes


def changed(text: str) -> Iterator[str]:
    """text with one byte changed, dropped or added, at every place."""
    for at, char in enumerate(text):
        head, tail = text[:at], text[at + 1 :]
        for other in {chr(ord(char) ^ 0x20), chr(ord(char) + 1), chr(ord(char) - 1), " "} - {"\0"}:
            yield head + other + tail
        yield head + tail
        yield head + char + char + tail
    yield " " + text
    yield text + " "
    yield text + "\t"


@pytest.mark.parametrize("stem", STEMS)
def test_every_name_of_every_kind_and_each_with_a_byte_changed(
    tool: Callable[..., CoProcess], stem: str
) -> None:
    kind = qvjson.kinds[stem]
    for name in ALL_NAMES:
        expect_reading(tool, kind, name)
    for name in kind.names.values():
        for text in changed(name.text):
            expect_reading(tool, kind, text)


NUMBERS = [
    "", "0", "5", "+5", "-5", "-0", "05", "+-5", "--5", "5 ", "5x", "5\n", "0x10", "1e3",
    " 5", "\t5", "\n5", "\v5", "\f5", "\r5", "  -5", " ", "+", "-",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "4294967297", "-4294967297", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "99999999999999999999999",
    "-99999999999999999999999", "\u0661", "\uff15",
]  # fmt: skip
PREFIXES = ["UnknownValue ", "UnknownValue", "UnknownValue  ", "UnknownValue\t", "unknownValue "]


@pytest.mark.parametrize("stem", STEMS)
def test_unknown_value_forms(tool: Callable[..., CoProcess], stem: str) -> None:
    kind = qvjson.kinds[stem]
    for prefix in PREFIXES:
        for number in NUMBERS:
            expect_reading(tool, kind, prefix + number)


unknown_forms = st.builds(
    lambda space, sign, digits, tail: "UnknownValue " + space + sign + digits + tail,
    st.text(" \t\n\v\f\r", max_size=3),
    st.sampled_from(["", "+", "-"]),
    st.text(string.digits, max_size=24),
    st.sampled_from(["", " ", "x", "\n", "0"]),
)


@pytest.mark.parametrize("stem", STEMS)
@given(text=unknown_forms | tool_text | st.sampled_from(ALL_NAMES))
def test_any_text(tool: Callable[..., CoProcess], stem: str, text: str) -> None:
    expect_reading(tool, qvjson.kinds[stem], text)


@pytest.mark.parametrize("stem", ["job_state", "retry_reason"])
def test_answers_kept_are_the_answers_asked_again(tool: Callable[..., CoProcess], stem: str) -> None:
    # Each kind keeps its last answers for other codes and texts in a few
    # places, picked by the code or the text: asked in other orders, codes
    # and texts that share a place answer as the tool does.
    kind = qvjson.kinds[stem]
    codes = list(range(100, 400)) + list(range(-400, -100))
    texts = [f"UnknownValue {code}" for code in codes] + [f"No name {code}" for code in codes]
    expected_texts = {code: tool("encode", stem).ask(str(code)) for code in codes}
    expected_codes = {text: tool("decode", stem).ask(literal(text)) for text in texts}
    for order in (codes, codes[::-1], codes[::7] + codes[::3] + codes):
        assert [kind.text(code) for code in order] == [expected_texts[code] for code in order]
    for order in (texts, texts[::-1], texts[::5] + texts[::2] + texts):
        assert [kind.parse(text) for text in order] == [expected_codes[text] for text in order]


@pytest.mark.parametrize("stem", ["job_state", "retry_reason"])
@pytest.mark.parametrize("read", ["parse", "code"])
@pytest.mark.parametrize("length, kept", [(10, True), (64, True), (65, False), (5_000_000, False)])
def test_the_memo_keeps_only_short_texts(stem: str, read: str, length: int, kept: bool) -> None:
    # A text the kind does not know is kept for the next call only where it
    # is short: a large one is not held alive once its caller drops it.  In
    # code points: "é" takes two bytes of UTF-8.
    tag = f"{read}{len(stem)}!"  # a text no other case has asked
    text = ("é" * length)[: -len(tag)] + tag
    before = sys.getrefcount(text)
    assert getattr(qvjson.kinds[stem], read)(text) == (None if read == "parse" else qvjson.kinds[stem].fallback)
    assert sys.getrefcount(text) == before + kept


# ---- Where the tool is no oracle


@pytest.mark.parametrize("stem", STEMS)
@given(text=unknown_forms | tool_text | st.sampled_from(ALL_NAMES), rest=st.text())
def test_a_text_reads_up_to_its_first_nul(stem: str, text: str, rest: str) -> None:
    kind = qvjson.kinds[stem]
    with_nul = text + "\0" + rest
    assert kind.parse(with_nul) == kind.parse(text)
    assert kind.code(with_nul) == kind.code(text)


def test_the_tool_refuses_a_nul(tool: Callable[..., CoProcess]) -> None:
    # Which is why the NUL is tested on its own above.
    assert tool("decode", "job_state").ask(literal("Active\0")) is None
    assert qvjson.job_state.parse("Active\0") == 1


@pytest.mark.parametrize("stem", STEMS)
def test_a_lone_surrogate_is_no_text_of_the_library(stem: str) -> None:
    kind = qvjson.kinds[stem]
    for text in ["\ud800", "\udc80", "UnknownValue 5\udfff", "Active\udc80", "Active\0\udc80"]:
        assert kind.parse(text) is None
        assert kind.code(text) == kind.fallback


def test_a_subclass_of_str_is_read_as_its_text() -> None:
    class Everything(str):
        def __eq__(self, other: object) -> bool:
            return True

        def __hash__(self) -> int:
            return hash("Active")

    assert qvjson.job_state.parse(Everything("Done")) == 3
    assert qvjson.job_state.parse(Everything("nothing")) is None
    assert qvjson.job_state.code(Everything("nothing")) == -1


# ---- Names and enums


def data_file(stem: str) -> list[tuple[int, str]]:
    with open(os.path.join(build_file("QVJSON_TEST_DATA"), stem + ".tsv"), encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return [(int(code), text) for code, text in rows]


@pytest.mark.parametrize("stem", STEMS)
def test_names_and_enum_are_the_data_file(stem: str) -> None:
    kind = qvjson.kinds[stem]
    rows = data_file(stem)
    assert [(name.code, name.text) for name in kind.names.values()] == rows
    assert list(kind.names) == [code for code, _ in rows]
    assert [(member.value, member.text) for member in kind.enum] == rows
    assert kind.enum.__name__ == qvjson.enum_class_name(stem)
    assert getattr(qvjson, stem) is kind and getattr(qvjson, kind.enum.__name__) is kind.enum


@pytest.mark.parametrize("stem", STEMS)
def test_enum_members_follow_the_rule_without_collisions(stem: str) -> None:
    kind = qvjson.kinds[stem]
    members = [member.name for member in kind.enum]
    assert members == [qvjson.member_name(name.text) for name in kind.names.values()]
    assert len(set(members)) == len(kind.names)
    for member in kind.enum:
        assert member.name.isidentifier() and not keyword.iskeyword(member.name)
        assert not member.name.startswith("__") and not member.name.endswith("_" * 2)
        assert getattr(kind.enum, member.name) is member
        assert member.text == kind.text(member) and kind.parse(member.text) == member
        assert isinstance(member, int) and kind.member(member.value) is member


@pytest.mark.parametrize("stem", STEMS)
def test_codes_without_a_name_stay_plain_ints(stem: str) -> None:
    kind = qvjson.kinds[stem]
    for code in sorted(codes_near_names(kind) - set(kind.names)):
        member = kind.member(code)
        assert type(member) is int and member == code


@pytest.mark.parametrize(
    "text, member",
    [
        ("Full Backup", "Full_Backup"),
        ("HP-UX 700", "HP_UX_700"),
        ("MPE/iX", "MPE_iX"),
        ("OS/2", "OS_2"),
        ("QVS-SearchServer", "QVS_SearchServer"),
        ("MAXIMUM I/O STREAM COUNT", "MAXIMUM_I_O_STREAM_COUNT"),
        ("-Edge-", "Edge"),
        ("__dunder__", "dunder"),
        ("2nd", "_2nd"),
        ("class", "class_"),
        ("None", "None_"),
        ("real", "real_"),
        ("name", "name_"),
        ("value", "value_"),
        ("text", "text_"),
        ("bit_length", "bit_length_"),
    ],
)
def test_the_member_name_rule(text: str, member: str) -> None:
    assert qvjson.member_name(text) == member


def test_every_kind_of_the_registry() -> None:
    listed = subprocess.run(
        [build_file("QVJSON_TOOL"), "kinds"], check=True, capture_output=True, text=True
    ).stdout.split()
    assert STEMS == listed
