# SPDX-License-Identifier: MIT
"""The times: the writer and the reader against Python's own datetime
arithmetic for the years 1 to 9999, and against the tool, which runs the
same library in C, elsewhere and for texts of any shape; the datetime
helpers against calendar.timegm."""

from __future__ import annotations

import calendar
import datetime
import json
import subprocess
from typing import Callable, Iterator

import pytest
from hypothesis import assume, given
from hypothesis import strategies as st

import qvjson
from support import CoProcess, build_file, literal

UTC = datetime.timezone.utc
EPOCH = datetime.datetime(1970, 1, 1, tzinfo=UTC)
SECOND = datetime.timedelta(seconds=1)
DATETIME_FIRST = (datetime.datetime.min.replace(tzinfo=UTC) - EPOCH) // SECOND
DATETIME_LAST = (datetime.datetime.max.replace(tzinfo=UTC) - EPOCH) // SECOND
WRITER_FIRST, WRITER_LAST = qvjson.time_range()
# Where time_t has 32 bits (i386, armhf), the writer's range is its range,
# within datetime's, and the readers refuse the texts of the times beyond
# it: the tests of datetime's years take the years both hold.
WIDE = WRITER_FIRST < DATETIME_FIRST
HELD_FIRST = max(DATETIME_FIRST, WRITER_FIRST)
HELD_LAST = min(DATETIME_LAST, WRITER_LAST)
narrow_only = pytest.mark.skipif(WIDE, reason="where time_t has 64 bits it holds every year")
wide_only = pytest.mark.skipif(not WIDE, reason="where time_t has 32 bits its range lies within datetime's")

microseconds = st.integers(0, 999999)
precisions = st.integers(0, 9)


def by_datetime(seconds: int, micro: int, precision: int) -> str:
    """The timestamp text by datetime's arithmetic: the fraction cut to its
    first precision digits, at most six."""
    when = EPOCH + datetime.timedelta(seconds=seconds, microseconds=micro)
    fraction = f"{micro:06d}"[: min(precision, 6)]
    return (
        f"{when.year:04d}-{when.month:02d}-{when.day:02d} "
        f"{when.hour:02d}:{when.minute:02d}:{when.second:02d}"
        + ("." + fraction if fraction else "")
        + " UTC"
    )


def seconds_text(seconds: int, micro: int) -> str:
    """The time as the tool's SECONDS.FRACTION: -1.25 is {-2, 750000}."""
    if seconds < 0 and micro:
        return f"-{-(seconds + 1)}.{1000000 - micro:06d}"
    return f"{seconds}.{micro:06d}"


def tool_writes(tool: Callable[..., CoProcess], seconds: int, micro: int, precision: int) -> object:
    return tool("time", "--precision", str(precision)).ask(seconds_text(seconds, micro))


def tool_reads(tool: Callable[..., CoProcess], text: str) -> tuple[int, int] | None:
    answer = tool("parse-time").ask(literal(text))
    return None if answer is None else (answer["tv_sec"], answer["tv_usec"])


# ---- The writer


@given(st.integers(HELD_FIRST, HELD_LAST), microseconds, precisions)
def test_writer_in_the_years_of_datetime(seconds: int, micro: int, precision: int) -> None:
    assert qvjson.format_time(seconds, micro, precision) == by_datetime(seconds, micro, precision)


@pytest.mark.parametrize("seconds", [HELD_FIRST, -1, 0, 1370088000, HELD_LAST])
def test_writer_by_default_writes_six_digits(seconds: int) -> None:
    assert qvjson.format_time(seconds) == by_datetime(seconds, 0, 6)
    assert qvjson.format_time(seconds, 5) == by_datetime(seconds, 5, 6)


@wide_only
@given(
    st.integers(WRITER_FIRST, DATETIME_FIRST) | st.integers(DATETIME_LAST, WRITER_LAST),
    microseconds,
    precisions,
)
def test_writer_beyond_datetime(
    tool: Callable[..., CoProcess], seconds: int, micro: int, precision: int
) -> None:
    assert qvjson.format_time(seconds, micro, precision) == tool_writes(
        tool, seconds, micro, precision
    )


EDGES = [WRITER_FIRST - 1, WRITER_FIRST, WRITER_FIRST + 1, WRITER_LAST - 1, WRITER_LAST,
         WRITER_LAST + 1, -(2**63), 2**63 - 1]  # fmt: skip


@pytest.mark.parametrize("seconds", EDGES)
def test_writer_at_the_ends_of_its_range(tool: Callable[..., CoProcess], seconds: int) -> None:
    written = tool_writes(tool, seconds, 0, 0)
    if written is None:
        with pytest.raises(ValueError, match="no timestamp text"):
            qvjson.format_time(seconds)
    else:
        assert qvjson.format_time(seconds, 0, 0) == written


@pytest.mark.parametrize("precision", [7, 100, 2**64, 2**200])
def test_a_precision_above_six_means_six(precision: int) -> None:
    assert qvjson.format_time(1, 123456, precision) == qvjson.format_time(1, 123456, 6)


class RecordEncoder:
    """`qvjson --line-buffered record --encode --field t=time`, one record a
    line: the tool's rule for a time given in seconds as a real."""

    def __init__(self) -> None:
        self.process = subprocess.Popen(
            [build_file("QVJSON_TOOL"), "--line-buffered", "record", "--encode", "--field", "t=time"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        )  # fmt: skip

    def encode(self, seconds: float) -> object:
        assert self.process.stdin is not None and self.process.stdout is not None
        self.process.stdin.write(json.dumps({"t": seconds}).encode("ascii") + b"\n")
        self.process.stdin.flush()
        answer: object = json.loads(self.process.stdout.readline())["t"]
        return answer


@pytest.fixture(scope="module")
def record_encoder() -> Iterator[RecordEncoder]:
    encoder = RecordEncoder()
    yield encoder
    assert encoder.process.stdin is not None
    encoder.process.stdin.close()
    encoder.process.wait()


REAL_LIMIT = 2.0**33  # beyond, a real cannot tell one microsecond from the next


@given(
    st.floats(-REAL_LIMIT, REAL_LIMIT)
    | st.integers(WRITER_FIRST - 2**20, WRITER_LAST + 2**20).map(float)
    | st.floats(REAL_LIMIT, 2.0**60).map(lambda real: real * 1.5)
    | st.sampled_from([-0.0, 0.25, -0.25, 1e-7, -1e-7, 0.9999995, 1370088000.25])
)
def test_writer_of_a_real_as_the_tool_takes_it(record_encoder: RecordEncoder, seconds: float) -> None:
    # To the nearest microsecond, with the fewest fraction digits; a real the
    # tool leaves as it was (no text, or a fraction beyond 2^33 s) is refused.
    written = record_encoder.encode(seconds)
    if isinstance(written, str):
        assert qvjson.format_time(seconds, precision=None) == written
    else:
        with pytest.raises(qvjson.Error):
            qvjson.format_time(seconds, precision=None)


@given(st.integers(WRITER_FIRST, WRITER_LAST), microseconds)
def test_precision_none_writes_the_fewest_digits(seconds: int, micro: int) -> None:
    written = qvjson.format_time(seconds, micro, precision=None)
    assert written == qvjson.format_time(seconds, micro, len(f"{micro:06d}".rstrip("0")))


# ---- The reader


@narrow_only
@pytest.mark.parametrize(
    "seconds", [2**31, 4102444800, -(2**31) - 1, DATETIME_FIRST, DATETIME_LAST]
)
def test_beyond_a_32_bit_time_t_the_reader_and_writer_refuse(seconds: int) -> None:
    # Never a wrapped time: no text, and texts that do not read.
    with pytest.raises(ValueError, match="no timestamp text"):
        qvjson.format_time(seconds)
    assert qvjson.parse_time(by_datetime(seconds, 0, 0)) is None
    assert qvjson.parse_datetime(by_datetime(seconds, 0, 0)) is None
    assert qvjson.parse_time(by_datetime(WRITER_LAST, 0, 0)) == (WRITER_LAST, 0)
    assert qvjson.parse_time(by_datetime(WRITER_FIRST, 0, 0)) == (WRITER_FIRST, 0)


@given(st.integers(HELD_FIRST, HELD_LAST), st.none() | st.text("0123456789", min_size=1))
def test_reader_in_the_years_of_datetime(seconds: int, fraction: str | None) -> None:
    # A fraction of any length, cut to microseconds.
    whole = by_datetime(seconds, 0, 0)[: -len(" UTC")]
    if fraction is None:
        assert qvjson.parse_time(whole + " UTC") == (seconds, 0)
    else:
        micro = int(fraction[:6].ljust(6, "0"))
        assert qvjson.parse_time(f"{whole}.{fraction} UTC") == (seconds, micro)


fields = st.integers(0, 99)


@given(st.integers(1, 9998), fields, fields, fields, fields, fields, st.sampled_from(["", " ", "\t"]))
def test_reader_carries_fields_over_as_datetime_counts(
    year: int, month: int, day: int, hour: int, minute: int, second: int, space: str
) -> None:
    # Fields of one or two digits, white space before each number, out of
    # range carried into the next field: the months into years, the rest
    # as days, hours, minutes and seconds after the first of the month.
    carry, month_index = divmod(month - 1, 12)
    assume(1 <= year + carry <= 9999)
    first = datetime.datetime(year + carry, month_index + 1, 1, tzinfo=UTC)
    try:
        when = first + datetime.timedelta(days=day - 1, hours=hour, minutes=minute, seconds=second)
    except OverflowError:  # before the year 1 or after 9999
        assume(False)
        return
    assume(datetime.datetime.min.replace(tzinfo=UTC) < when < datetime.datetime.max.replace(tzinfo=UTC))
    s = space
    text = f"{s}{year:04d}-{s}{month}-{s}{day} {s}{hour}:{s}{minute}:{s}{second} UTC"
    seconds = (when - EPOCH) // SECOND
    held = WRITER_FIRST <= seconds <= WRITER_LAST
    assert qvjson.parse_time(text) == ((seconds, 0) if held else None)


@st.composite
def near_timestamps(draw: st.DrawFn) -> str:
    """Texts of the timestamp's shape, most of them nearly right: fields of
    one digit or more, white space or a sign before some, the fraction of
    digits, blanks and signs, then up to three characters changed, dropped
    or added anywhere."""

    def number(low: int, high: int, width: int) -> str:
        value = draw(st.integers(low, high))
        digits = f"{value:0{draw(st.integers(1, width))}d}"
        return draw(st.sampled_from(["", "", "", "", " ", "\t", "+", "-"])) + digits

    text = (
        f"{number(0, 9999, 4)}-{number(0, 19, 2)}-{number(0, 39, 2)}"
        f"{draw(st.sampled_from([' ', ' ', ' ', '', '  ', chr(9)]))}"
        f"{number(0, 29, 2)}:{number(0, 69, 2)}:{number(0, 69, 2)}"
    )
    if draw(st.booleans()):
        text += "." + draw(st.text("0123456789", min_size=1, max_size=14) | st.text("0123456789 +-", max_size=4))
    text += " UTC"
    for _ in range(draw(st.sampled_from([0, 0, 0, 0, 1, 1, 2, 3]))):
        at = draw(st.integers(0, len(text)))
        other = draw(st.sampled_from(" \t-:.+T0159UCZ"))
        how = draw(st.integers(0, 2))
        text = text[:at] + (other if how != 1 else "") + text[at + (how != 2) :]
    return text


@given(near_timestamps())
def test_reader_of_texts_of_any_shape(tool: Callable[..., CoProcess], text: str) -> None:
    assert qvjson.parse_time(text) == tool_reads(tool, text)


@given(st.text(st.characters(blacklist_categories=("Cs",), blacklist_characters="\0")))
def test_reader_of_arbitrary_text(tool: Callable[..., CoProcess], text: str) -> None:
    assert qvjson.parse_time(text) == tool_reads(tool, text)


@given(st.integers(-999, 9999), st.integers(1, 12), st.integers(1, 28), microseconds)
def test_reader_of_the_years_beyond_datetime(
    tool: Callable[..., CoProcess], year: int, month: int, day: int, micro: int
) -> None:
    text = f"{year:04d}-{month:02d}-{day:02d} 12:00:00.{micro:06d} UTC"
    assert qvjson.parse_time(text) == tool_reads(tool, text)


@given(near_timestamps(), st.text())
def test_reader_reads_up_to_the_first_nul(text: str, rest: str) -> None:
    assert qvjson.parse_time(text + "\0" + rest) == qvjson.parse_time(text)


def test_reader_of_a_lone_surrogate() -> None:
    assert qvjson.parse_time("2013-06-01 12:00:00 UTC\udc80") is None
    assert qvjson.parse_time("\ud800") is None


@given(st.integers(WRITER_FIRST, WRITER_LAST), microseconds)
def test_written_texts_read_back_where_the_reader_takes_the_year(seconds: int, micro: int) -> None:
    text = qvjson.format_time(seconds, micro)
    year = int(text[: text.index("-", 1)])
    assert qvjson.parse_time(text) == ((seconds, micro) if -999 <= year <= 9999 else None)


# ---- The datetime helpers

zones = st.builds(
    lambda minutes: datetime.timezone(datetime.timedelta(minutes=minutes)),
    st.integers(-23 * 60 - 59, 23 * 60 + 59),
)


@given(st.datetimes(timezones=zones))
def test_datetimes_of_any_zone_by_calendar_timegm(when: datetime.datetime) -> None:
    # No float on the way: utctimetuple and timegm are whole seconds.
    try:
        seconds = calendar.timegm(when.utctimetuple())
    except OverflowError:  # the UTC time falls before year 1 or after 9999
        return
    assert qvjson.from_datetime(when) == (seconds, when.microsecond)
    if not WRITER_FIRST <= seconds <= WRITER_LAST:  # beyond a 32-bit time_t
        with pytest.raises(ValueError, match="no timestamp text"):
            qvjson.format_datetime(when, 3)
        return
    assert qvjson.format_datetime(when, 3) == qvjson.format_time(seconds, when.microsecond, 3)


@given(st.integers(HELD_FIRST, HELD_LAST), microseconds)
def test_datetimes_round_trip(seconds: int, micro: int) -> None:
    when = qvjson.to_datetime(seconds, micro)
    assert when.tzinfo is UTC
    assert qvjson.from_datetime(when) == (seconds, micro)
    assert qvjson.parse_datetime(qvjson.format_datetime(when)) == when


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: qvjson.to_datetime(DATETIME_FIRST - 1), ValueError),
        (lambda: qvjson.to_datetime(DATETIME_LAST + 1), ValueError),
        (lambda: qvjson.to_datetime(0, 1000000), ValueError),
        (lambda: qvjson.to_datetime(0, -1), ValueError),
        (lambda: qvjson.to_datetime(1.5), TypeError),
        (lambda: qvjson.from_datetime(datetime.datetime(2013, 6, 1)), ValueError),
        (lambda: qvjson.from_datetime(datetime.date(2013, 6, 1)), TypeError),
        (lambda: qvjson.from_datetime(1370088000), TypeError),
        (lambda: qvjson.format_datetime(datetime.datetime(2013, 6, 1)), ValueError),
        # Texts that read, of times before datetime's first; where time_t
        # has 32 bits they do not read at all.
        (lambda: qvjson.parse_datetime("0000-06-01 12:00:00 UTC"), ValueError if WIDE else None),
        (lambda: qvjson.parse_datetime("-999-01-01 00:00:00 UTC"), ValueError if WIDE else None),
        (lambda: qvjson.parse_datetime(b"2013-06-01 12:00:00 UTC"), TypeError),
    ],
)
def test_datetime_helpers_refuse(call: Callable[[], object], error: type[Exception] | None) -> None:
    if error is None:
        assert call() is None
        return
    with pytest.raises(error):
        call()


def test_parse_datetime_of_a_text_that_does_not_read() -> None:
    assert qvjson.parse_datetime("2013-06-01T12:00:00 UTC") is None
    assert qvjson.parse_datetime("0001-01-01 00:00:00 UTC") == (
        datetime.datetime.min.replace(tzinfo=UTC) if WIDE else None
    )
