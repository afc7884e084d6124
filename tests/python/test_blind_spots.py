# SPDX-License-Identifier: MIT
"""The package's records at the edges of its rules that the other tests did
not reach, each case held to the tool's answer where the two share the rule
(`qvjson record` on the same record and field map) and to an independent
oracle where there is one: the real of a time near 1970 against exact
rational arithmetic, the low-bits warning of a form below INT_MIN, the last
day whose text reads back, 1900 in a carry note, the ends of time_t for a
real, the writer's first second, the clamp note at LONG_MIN, an index equal
to a list's length, a PATH and a longer one through it, and the precision
given as a bool or a float."""

from __future__ import annotations

import json
import subprocess
from fractions import Fraction
from typing import Any

import pytest

import qvjson
from support import INT_MAX, INT_MIN, build_file, time_t_holds


def tool(options: list[str], record: dict[str, Any]) -> tuple[Any, list[str], int]:
    """The tool's record, its messages without "qvjson: -:1: ", and its exit
    status."""
    run = subprocess.run(
        [build_file("QVJSON_TOOL"), "record", *options],
        input=json.dumps(record) + "\n",
        capture_output=True,
        text=True,
    )
    lines = run.stderr.splitlines()
    assert lines and lines[-1].startswith("qvjson: record: "), run.stderr  # the run's summary
    messages = [line.removeprefix("qvjson: -:1: ") for line in lines[:-1]]
    return json.loads(run.stdout), messages, run.returncode


def same(a: object, b: object) -> bool:
    """Equal and of one type at every place: 1 is not 1.0."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        assert isinstance(b, dict)
        return list(a) == list(b) and all(same(a[k], b[k]) for k in a)
    if isinstance(a, list):
        assert isinstance(b, list)
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def converted(encode: bool, record: dict[str, Any], fields: dict[str, str], require: bool = False):
    field_map = qvjson.FieldMap(fields)
    if encode:
        got = qvjson.encode_record(record, field_map, require=require)
    else:
        got = qvjson.decode_record(record, field_map, require=require)
    options = ["--encode" if encode else "--decode"] + ["--require"] * require
    # Optional for the tool: a PATH that matches nothing fails its run, a
    # rule of the run that one record's call does not have.
    options += [f"--field={path}={kind}?" for path, kind in fields.items()]
    out, messages, status = tool(options, record)
    said = [f"{f.path}: {f.message}" for f in [*got.findings, *got.warnings]]
    assert same(got.record, out), (got.record, out)
    assert sorted(said) == sorted(messages), (said, messages)
    assert status == (0 if got.ok else 1)
    return got


def test_a_time_near_1970_is_the_real_nearest_to_its_exact_seconds() -> None:
    # Seconds and microseconds joined in one rounding: the double nearest to
    # s + m / 10^6, as Fraction gives it exactly, never s + (m / 10^6).
    texts, expected = [], []
    for seconds in (-2, -1, 0, 1, 2, 59, 86399, -86400):
        for micro in (1, 2, 3, 7, 100001, 499999, 500000, 999999, 123457, 900001):
            total = seconds * 10**6 + micro
            whole, part = divmod(total, 10**6)
            texts.append(qvjson.format_time(whole, part, 6))
            expected.append(float(Fraction(total, 10**6)))
    record = {"t": texts}
    got = converted(False, record, {"/t/*": "time"})
    assert got.record["t"] == expected


@pytest.mark.parametrize(
    "text, reads, number",
    [
        ("UnknownValue -2147483649", INT_MAX, "-2147483649"),
        ("UnknownValue -4294967296", 0, "-4294967296"),
        ("UnknownValue -4294967295", 1, "-4294967295"),
        ("UnknownValue 2147483648", INT_MIN, "2147483648"),
        ("UnknownValue 4294967297", 1, "4294967297"),
    ],
)
def test_a_form_beyond_int_keeps_its_low_bits_with_the_warning(text: str, reads: int, number: str) -> None:
    got = converted(False, {"s": text}, {"s": "job_state"})
    assert got.record == {"s": reads}
    assert [(w.path, w.message) for w in got.warnings] == [
        (
            "/s",
            f'warning: "{text}": the number lies outside int; the library keeps the low 32 bits of '
            f"{number}, and reads {reads}",
        )
    ]


@pytest.mark.parametrize("bound", [-(2**63), 2**63 - 1])
def test_the_clamp_note_begins_past_the_ends_of_long(bound: int) -> None:
    # strtol with a 64-bit long, as the library reads the form on every
    # machine, reads its ends as they are; it clamps what lies beyond them.
    past = bound - 1 if bound < 0 else bound + 1
    at = converted(False, {"s": f"UnknownValue {bound}"}, {"s": "job_state"})
    beyond = converted(False, {"s": f"UnknownValue {past}"}, {"s": "job_state"})
    assert "clamps" not in at.warnings[0].message
    assert f"low 32 bits of {bound} (the number as strtol clamps it to long)" in beyond.warnings[0].message


def test_the_last_day_that_reads_back_and_the_first_that_does_not() -> None:
    parsed = qvjson.parse_time("9999-12-31 23:59:59 UTC")
    if not time_t_holds(253402300799):
        # A 32-bit time_t does not hold the year 9999: its text is refused.
        assert parsed is None
        return
    assert parsed is not None
    last = parsed[0]
    got = converted(True, {"a": last, "b": last + 1}, {"a": "time", "b": "time"})
    assert got.record == {"a": "9999-12-31 23:59:59 UTC", "b": "10000-01-01 00:00:00 UTC"}
    assert [w.path for w in got.warnings] == ["/b"]
    assert "does not read back" in got.warnings[0].message


@pytest.mark.parametrize(
    "text, seconds, note",
    [
        ("1900-02-29 00:00:00 UTC", -2203891200, "the day 29 lies outside February 1900 (1 to 28)"),
        ("2000-02-30 00:00:00 UTC", 951868800, "the day 30 lies outside February 2000 (1 to 29)"),
        ("2100-02-29 00:00:00 UTC", 4107542400, "the day 29 lies outside February 2100 (1 to 28)"),
        ("2000-02-29 00:00:00 UTC", 951782400, None),
    ],
)
def test_leap_years_in_the_carry_note(text: str, seconds: int, note: str | None) -> None:
    got = converted(False, {"t": text}, {"t": "time"})
    if not time_t_holds(seconds):
        # Where time_t has 32 bits the time it carries over to is refused.
        assert got.warnings == [] and [f.category for f in got.findings] == ["out-of-range"]
        assert "time_t of 32 bits" in got.findings[0].message
        return
    assert got.findings == []
    assert got.record["t"] == seconds
    if note is None:
        assert got.warnings == []
    else:
        assert len(got.warnings) == 1 and note in got.warnings[0].message


def test_the_ends_of_time_t_for_a_real() -> None:
    # 2^63 is past time_t; the double below it is within time_t, but has no
    # text; -2^63 is time_t's first value.
    below = 9223372036854774784.0
    got = converted(True, {"a": 2.0**63, "b": below, "c": -(2.0**63)}, {"a": "time", "b": "time", "c": "time"})
    by_path = {f.path: f.message for f in got.findings}
    assert by_path["/a"].endswith("is outside the range of time_t")
    if not time_t_holds(2**62):
        # A 32-bit time_t holds neither.
        assert by_path["/b"].endswith("is outside the range of time_t")
        assert by_path["/c"].endswith("is outside the range of time_t")
        return
    assert "has no timestamp text" in by_path["/b"]
    assert "has no timestamp text" in by_path["/c"]


def test_the_writers_first_second() -> None:
    first, last = qvjson.time_range()
    got = converted(True, {"a": first, "b": first - 1, "c": last, "d": last + 1},
                    {"a": "time", "b": "time", "c": "time", "d": "time"})
    assert isinstance(got.record["a"], str) and isinstance(got.record["c"], str)
    assert got.record["b"] == first - 1 and got.record["d"] == last + 1
    assert sorted(f.path for f in got.findings) == ["/b", "/d"]


def test_an_index_equal_to_the_lists_length_is_absent() -> None:
    got = converted(True, {"a": [1, 2]}, {"/a/2": "job_state", "/a/1": "job_state"}, require=True)
    assert got.record == {"a": [1, "Requeued"]}
    assert [(f.path, f.message, f.category) for f in got.findings] == [("/a/2", "absent", "absent")]


def test_a_path_and_a_longer_one_through_it_are_both_converted() -> None:
    got = converted(True, {"a": {"b": 1}}, {"a": "job_state", "/a/b": "job_state"})
    assert got.record == {"a": {"b": "Active"}}
    assert [f.path for f in got.findings] == ["/a"]
    got = converted(True, {"a": 1}, {"a": "job_state", "/a/b": "job_state"})
    assert got.record == {"a": "Active"} and got.ok


@pytest.mark.parametrize(
    "precision, error", [(True, TypeError), (False, TypeError), (2.0, TypeError), ("2", TypeError), (-1, ValueError)]
)
def test_a_precision_that_is_no_count_of_digits_is_refused(precision: object, error: type[Exception]) -> None:
    with pytest.raises(error, match="precision"):
        qvjson.encode_record({"t": 1.25}, qvjson.FieldMap({"t": "time"}), precision=precision)  # type: ignore[arg-type]


def test_a_precision_that_is_an_int_is_taken() -> None:
    got = qvjson.encode_record({"t": 1.25}, qvjson.FieldMap({"t": "time"}), precision=2)
    assert got.record == {"t": "1970-01-01 00:00:01.25 UTC"}
