# SPDX-License-Identifier: MIT
"""Records: the members of a parsed record (a dict, as json.loads gives it)
that a field map names, converted both ways as ``qvjson record --encode``
and ``--decode`` convert them, with the same map and map file format."""

from __future__ import annotations

import json
import math
import os
import re
from typing import IO, Any, Callable, Iterable, Mapping, NamedTuple, TypeGuard, Union

from ._kind import Kind
from ._kinds import kinds
from ._qvjson import _decode_code as _decode_code_member
from ._qvjson import _decode_time as _decode_time_member
from ._qvjson import _encode_code as _encode_code_member
from ._qvjson import _encode_status as _encode_status_member
from ._qvjson import _encode_time as _encode_time_member
from ._qvjson import _LONG_MAX as LONG_MAX
from ._qvjson import _LONG_MIN as LONG_MIN
from ._qvjson import _READ_FIRST as READ_FIRST
from ._qvjson import _READ_LAST as READ_LAST
from ._qvjson import _READ_YEAR_MAX as READ_YEAR_MAX
from ._qvjson import _READ_YEAR_MIN as READ_YEAR_MIN
from ._qvjson import _REAL_EXACT_LIMIT
from ._qvjson import _UNKNOWN_PREFIX as PREFIX
from ._qvjson import _TIME_MAX as TIME_MAX
from ._qvjson import _TIME_MIN as TIME_MIN
from ._qvjson import format_time, parse_time, status_message, time_range

__all__ = ["Converted", "FieldMap", "Finding", "decode_record", "encode_record"]

INT_MIN = -(2**31)
INT_MAX = 2**31 - 1
# Below 2**33 s in magnitude (the years 1697 to 2242) a double is finer than
# a microsecond, so the real nearest to a time's seconds and six fraction
# digits reads back, to the nearest microsecond, as that time; beyond, two
# microseconds may share one real.
REAL_EXACT_LIMIT = float(_REAL_EXACT_LIMIT)
TIME_FIRST, TIME_LAST = time_range()
# The writer's years, from its range of seconds.
YEAR_MIN, YEAR_MAX = (int(format_time(end, 0, 0).rsplit("-", 2)[0]) for end in time_range())
NOT_A_TIMESTAMP = (
    ' is not a timestamp text (YYYY-MM-DD HH:MM:SS[.FRACTION] UTC, such as '
    '"2013-06-01 12:00:00.250 UTC")'
)
BEYOND_TIME_T = (
    " is a time beyond this machine's time_t of 32 bits (1901-12-13 20:45:52 to "
    "2038-01-19 03:14:07 UTC)"
)
# The reader's first field as sscanf's "%04d" takes it: white space, then up
# to four characters of one sign and digits.
_YEAR_FIELD = re.compile(r"[ \t\n\v\f\r]*([+-][0-9]{1,3}|[0-9]{1,4})", re.ASCII)


class Finding(NamedTuple):
    """A member that did not convert, or converted with a warning: its JSON
    Pointer (``/jobs/2/state``) and what is wrong, in the tool's words."""

    path: str
    message: str


class Converted(NamedTuple):
    """What a conversion gives: the record with its members converted, the
    findings (members left as they were) and the warnings (members
    converted all the same)."""

    record: dict[str, Any]
    findings: list[Finding]
    warnings: list[Finding]

    @property
    def ok(self) -> bool:
        """Whether every member converted, as the tool's exit status 0."""
        return not self.findings


# ---- What a message shows


def quoted(text: str) -> str:
    return json.dumps(text, ensure_ascii=False)


def shown(value: object) -> str:
    """A member's value as a message shows it."""
    if isinstance(value, str):
        return quoted(value)
    if value is True or value is False:
        return "true" if value else "false"
    if value is None:
        return "null"
    if isinstance(value, int):
        return str(int(value))
    if isinstance(value, float):
        real = "%.17g" % value
        # A real, as jansson writes one: never as an integer.
        return real if "." in real or "e" in real else real + ".0"
    if isinstance(value, dict):
        return "an object"
    if isinstance(value, list):
        return "an array"
    return f"a {type(value).__name__}"


# ---- The field map


class _Field(NamedTuple):
    text: str  # the PATH as given
    tokens: tuple[str, ...]
    kind: str  # a stem, "time" or "status"
    source: str  # where it was given


def _tokens(path: str) -> tuple[str, ...]:
    if "\0" in path:
        raise ValueError("holds a NUL byte")
    if not path:
        raise ValueError("is empty: it would name the whole record")
    if not path.startswith("/"):
        return (path,)
    tokens = []
    for token in path[1:].split("/"):
        if re.search(r"~(?![01])", token):
            raise ValueError("has a ~ that is neither ~0 nor ~1")
        tokens.append(token.replace("~1", "/").replace("~0", "~"))
    return tuple(tokens)


def _array_index(token: str) -> int | None:
    """The decimal index of an array element as RFC 6901 writes it."""
    if not 0 < len(token) <= 18 or (len(token) > 1 and token[0] == "0"):
        return None
    if not all("0" <= c <= "9" for c in token):
        return None
    return int(token)


def _may_meet(a: tuple[str, ...], b: tuple[str, ...]) -> bool:
    def tokens_meet(x: str, y: str) -> bool:
        return (
            x == y
            or (x == "*" and _array_index(y) is not None)
            or (y == "*" and _array_index(x) is not None)
        )

    return len(a) == len(b) and all(tokens_meet(x, y) for x, y in zip(a, b))


def _pointer(tokens: Iterable[str]) -> str:
    return "".join("/" + token.replace("~", "~0").replace("/", "~1") for token in tokens)


MapSource = Union[str, "os.PathLike[str]", IO[str], IO[bytes]]


class FieldMap:
    """Which members of a record hold which kind of value: PATH -> KIND, as
    ``qvjson record`` takes them with ``--map MAPFILE`` and ``--field
    PATH=KIND``.

    A PATH is a member name, taken as it stands, or, when it starts with
    ``/``, an RFC 6901 JSON Pointer in which ``*`` where the value is an
    array stands for every element of it.  A KIND is a kind's stem,
    ``time`` or ``status``.  ValueError, with the tool's words, for a map
    that is not one: an empty or malformed PATH, one given twice, two that
    may reach the same member, a KIND that is not one, no field at all."""

    def __init__(
        self,
        fields: Mapping[str, str] | Iterable[tuple[str, str]],
        _sources: Iterable[str] | None = None,
    ) -> None:
        pairs = list(fields.items() if isinstance(fields, Mapping) else fields)
        sources = list(_sources) if _sources is not None else [
            f"--field {quoted(path + '=' + kind)}" for path, kind in pairs
        ]  # fmt: skip
        if not pairs:
            raise ValueError("no field map: --field PATH=KIND or --map MAPFILE")
        self._fields: list[_Field] = []
        self._made: dict[tuple[bool, int | None], list[_Plan]] = {}
        for (path, kind), source in zip(pairs, sources):
            if not isinstance(path, str) or not isinstance(kind, str):
                raise TypeError(f"{source}: a PATH and a KIND are strs")
            try:
                tokens = _tokens(path)
            except ValueError as error:
                raise ValueError(f"{source}: PATH {quoted(path)} {error}") from None
            if kind not in ("time", "status") and kind not in kinds:
                raise ValueError(
                    f"{source}: unknown KIND {quoted(kind)} "
                    f"(a kind: {', '.join(kinds)}; time; status)"
                )
            for earlier in self._fields:
                if _may_meet(earlier.tokens, tokens):
                    raise ValueError(
                        f"{source}: PATH {quoted(path)} may reach the member that "
                        f"{earlier.source} names"
                    )
            self._fields.append(_Field(path, tokens, kind, source))
        self._encoding = self._plans(True, None)
        self._decoding = self._plans(False, None)

    @classmethod
    def load(cls, *maps: MapSource, fields: Iterable[str] = ()) -> FieldMap:
        """The map of map files (a path or an open file each), in their
        order, then of ``PATH=KIND`` texts, as ``--map`` and ``--field``
        give them.  A map file is one JSON object of PATH: KIND, without a
        PATH twice."""
        pairs: list[tuple[str, str]] = []
        sources: list[str] = []
        for source in maps:
            name = getattr(source, "name", source)
            shown_name = os.fsdecode(name) if isinstance(name, (str, os.PathLike)) else repr(name)
            where = f"--map {quoted(shown_name)}"

            def reject(pairs_in: list[tuple[str, Any]]) -> dict[str, Any]:
                keys = [key for key, _ in pairs_in]
                if len(set(keys)) != len(keys):
                    raise ValueError(f"{where}: a PATH is given twice")
                return dict(pairs_in)

            try:
                if isinstance(source, (str, os.PathLike)):
                    with open(source, "rb") as f:
                        text: str | bytes = f.read()
                else:
                    text = source.read()
                loaded = json.loads(text, object_pairs_hook=reject)
            except OSError as error:
                raise ValueError(f"--map: cannot read {quoted(shown_name)}: {error.strerror}") from None
            except json.JSONDecodeError as error:
                raise ValueError(f"{where}:{error.lineno}: {error.msg}") from None
            if not isinstance(loaded, dict):
                raise ValueError(f"{where} is not one JSON object of PATH: KIND")
            for path, kind in loaded.items():
                if not isinstance(kind, str):
                    raise ValueError(f"{where}: the KIND of {quoted(path)} is not a string")
                pairs.append((path, kind))
                sources.append(where)
        for option in fields:
            path, equals, kind = option.rpartition("=")
            if not equals:
                raise ValueError(f"--field {quoted(option)}: PATH=KIND expected")
            pairs.append((path, kind))
            sources.append(f"--field {quoted(option)}")
        return cls(pairs, sources)

    def _plans(self, encode: bool, precision: int | None) -> list[_Plan]:
        """The plans of a conversion, made once for each direction and
        precision."""
        key = (encode, precision)
        plans = self._made.get(key)
        if plans is None:
            plans = self._made[key] = _plans(self, encode, precision)
        return plans

    def items(self) -> list[tuple[str, str]]:
        """The map's PATH, KIND pairs, in order."""
        return [(field.text, field.kind) for field in self._fields]

    def __repr__(self) -> str:
        return f"FieldMap({dict(self.items())!r})"


# ---- One member

_Convert = Callable[[object, str, "_Outcomes"], object]
_KEEP = object()  # a member left as it is
_ABSENT = object()  # a member that is not there


class _Outcomes:
    def __init__(self, strict: bool) -> None:
        self.strict = strict
        self.findings: list[Finding] = []
        self.warnings: list[Finding] = []

    def problem(self, pointer: str, message: str) -> object:
        self.findings.append(Finding(pointer, message))
        return _KEEP

    def warning(self, pointer: str, message: str, value: object) -> object:
        if self.strict:
            return self.problem(pointer, message + " (refused with --strict)")
        self.warnings.append(Finding(pointer, "warning: " + message))
        return value


def _is_integer(value: object) -> TypeGuard[int]:
    return isinstance(value, int) and not isinstance(value, bool)


def _code(value: object, pointer: str, outcomes: _Outcomes) -> int | None:
    if not _is_integer(value):
        outcomes.problem(pointer, f"{shown(value)} is not a code (an integer within int)")
        return None
    if not INT_MIN <= value <= INT_MAX:
        outcomes.problem(
            pointer, f"{shown(value)} is outside the range of int ({INT_MIN} to {INT_MAX})"
        )
        return None
    return int(value)


def _text(value: object, pointer: str, outcomes: _Outcomes) -> str | None:
    if not isinstance(value, str):
        outcomes.problem(pointer, f"{shown(value)} is not a string")
        return None
    if "\0" in value:
        outcomes.problem(
            pointer,
            f"{quoted(value)} holds a NUL character (\\u0000), where the library's texts end",
        )
        return None
    return value


_unknown_number = re.compile(r"[ \t\n\v\f\r]*([+-]?[0-9]+)?\Z", re.ASCII)


def _unknown_form(text: str) -> tuple[bool, int, bool]:
    """Whether text is a whole unknown-value form, its number as strtol
    reads it where long has 64 bits (clamped to 64 bits), on every machine,
    and whether strtol clamped it: the 64-bit ends themselves are read as
    they are."""
    if not text.startswith(PREFIX):
        return False, 0, False
    rest = text[len(PREFIX) :]
    match = _unknown_number.match(rest)
    if match is None or (match.group(1) is None and rest):
        return False, 0, False
    number = int(match.group(1) or 0)
    clamped = min(max(number, LONG_MIN), LONG_MAX)
    return True, clamped, clamped != number


def _seconds_text(seconds: int, micro: int) -> str:
    """The time as the tool writes seconds: -1.5 is {-2, 500000}."""
    if seconds < 0 and micro:
        return f"-{-(seconds + 1)}.{1000000 - micro:06d}"
    return f"{seconds}.{micro:06d}"


def _fraction_digits(micro: int) -> int:
    if micro == 0:
        return 0
    digits = 6
    while micro % 10 == 0:
        micro //= 10
        digits -= 1
    return digits


_MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
           "September", "October", "November", "December"]  # fmt: skip
_MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
_space = "[ \t\n\v\f\r]*"
_field2 = _space + "([+-][0-9]|[0-9]{1,2})"
# The fields as the reader's format takes them: "%04d-%02d-%02d %02d:%02d:%02d".
_fields = re.compile(
    _space + "([+-][0-9]{1,3}|[0-9]{1,4})-" + _field2 + "-" + _field2 + _space + _field2 + ":"
    + _field2 + ":" + _field2,
    re.ASCII,
)  # fmt: skip
_written = re.compile(r"(-?[0-9]+)-([0-9]+)-([0-9]+) ([0-9]+):([0-9]+):([0-9]+) UTC\Z")


def _carry_note(text: str, seconds: int) -> str:
    """Where the text's calendar fields lie outside their ranges and the
    reader carries them over: what the text says and what it became."""
    said = _fields.match(text)
    became = format_time(seconds, 0, 0)
    written = _written.match(became)
    if said is None or written is None:
        return ""
    year, month, day, hour, minute, second = (int(field) for field in said.groups())
    if [int(field) for field in written.groups()] == [year, month, day, hour, minute, second]:
        return ""
    leap = (year % 4 == 0 and year % 100 != 0) or year % 400 == 0
    if not 1 <= month <= 12:
        field = f"month {month} lies outside 1 to 12"
    elif not 1 <= day <= (days := _MONTH_DAYS[month - 1] + (month == 2 and leap)):
        field = f"day {day} lies outside {_MONTHS[month - 1]} {year} (1 to {days})"
    elif not 0 <= hour <= 23:
        field = f"hour {hour} lies outside 0 to 23"
    elif not 0 <= minute <= 59:
        field = f"minute {minute} lies outside 0 to 59"
    else:
        field = f"second {second} lies outside 0 to 59" + (
            " (the calendar has no leap seconds)" if second == 60 else ""
        )
    return (
        f"{quoted(text)} says {year:04d}-{month:02d}-{day:02d} {hour:02d}:{minute:02d}:"
        f"{second:02d}, where the {field}; the reader carries it over into {became}"
    )


def _no_text(value: object) -> str:
    return (
        f"{shown(value)} has no timestamp text: its year lies outside the calendar's range "
        f"({YEAR_MIN} to {YEAR_MAX})"
    )


def _beyond_exact(what: str) -> str:
    return (
        f"{what} has a fraction, and beyond 8589934592 s (2^33) a JSON real cannot tell one "
        "microsecond from the next"
    )


def _encode_kind(kind: Kind[Any]) -> _Convert:
    text = kind.text

    def convert(value: object, pointer: str, outcomes: _Outcomes) -> object:
        code = _code(value, pointer, outcomes)
        return _KEEP if code is None else text(code)

    return convert


def _encode_status(value: object, pointer: str, outcomes: _Outcomes) -> object:
    code = _code(value, pointer, outcomes)
    if code is None:
        return _KEEP
    message = status_message(code)
    if message is None:
        return outcomes.problem(pointer, f"the message of status {code} is not valid UTF-8")
    return message


def _encode_time(precision: int | None) -> _Convert:
    def convert(value: object, pointer: str, outcomes: _Outcomes) -> object:
        warning = ""
        if _is_integer(value):
            seconds = int(value)
            micro = 0
            if not TIME_MIN <= seconds <= TIME_MAX:
                return outcomes.problem(pointer, f"{shown(value)} is outside the range of time_t")
        elif isinstance(value, float):
            # time_t's least value, -2**N, and its greatest, which rounds to
            # 2**N as a real: from the one to below the other, as the tool.
            if not (math.isfinite(value) and TIME_MIN <= math.floor(value) < -TIME_MIN):
                return outcomes.problem(pointer, f"{shown(value)} is outside the range of time_t")
            seconds = math.floor(value)
            fraction = value - seconds
            if fraction != 0 and abs(value) >= REAL_EXACT_LIMIT:
                return outcomes.problem(pointer, _beyond_exact(shown(value)))
            # Rounded half away from zero, as llround rounds.
            scaled = fraction * 1e6
            micro = math.floor(scaled)
            micro += scaled - micro >= 0.5
            if micro == 1000000:
                seconds, micro = seconds + 1, 0
            if float(_seconds_text(seconds, micro)) != value:
                warning = (
                    f"{shown(value)} is not a whole number of microseconds; it is taken as "
                    f"{_seconds_text(seconds, micro)}"
                )
        else:
            return outcomes.problem(
                pointer, f"{shown(value)} is not a time in seconds (a JSON number)"
            )
        if not TIME_FIRST <= seconds <= TIME_LAST:
            return outcomes.problem(pointer, _no_text(value))
        digits = _fraction_digits(micro) if precision is None else precision
        text = format_time(seconds, micro, digits)
        # A real with a fraction lies within 2**33 s, whose years read back:
        # one warning at most.
        if not READ_FIRST <= seconds <= READ_LAST:
            warning = (
                f"{shown(value)} gives {text}, which does not read back: the reader takes "
                f"the years {READ_YEAR_MIN} to {READ_YEAR_MAX}"
            )
        return outcomes.warning(pointer, warning, text) if warning else text

    return convert


def _decode_kind(kind: Kind[Any]) -> _Convert:
    parse = kind.parse

    def convert(value: object, pointer: str, outcomes: _Outcomes) -> object:
        text = _text(value, pointer, outcomes)
        if text is None:
            return _KEEP
        code = parse(text)
        whole, number, clamped = _unknown_form(text)
        if code is None:
            if whole:
                return outcomes.problem(pointer, f"{quoted(text)} is not a code of {kind.stem}")
            if text.startswith(PREFIX):
                return outcomes.problem(
                    pointer,
                    f'{quoted(text)} is not an unknown-value form ("UnknownValue <code>") of '
                    f"{kind.stem}",
                )
            return outcomes.problem(pointer, f"{quoted(text)} is not a name of {kind.stem}")
        if whole and not INT_MIN <= number <= INT_MAX:
            return outcomes.warning(
                pointer,
                f"{quoted(text)}: the number lies outside int; the library keeps the low 32 "
                f"bits of {number}"
                + (" (the number as strtol clamps it to long)" if clamped else "")
                + f", and reads {code}",
                code,
            )
        return code

    return convert


def _refusal(text: str) -> str:
    """What a message says after the quoted text that the reader refused, as
    the tool says it: where time_t has 32 bits, a text that reads with the
    year 2000 in place of its own is one of a time beyond time_t, for any
    year of four characters reads where it has 64 bits."""
    if TIME_MAX < 2**63 - 1:
        year = _YEAR_FIELD.match(text)
        if year is not None and parse_time(text[: year.start(1)] + "2000" + text[year.end(1) :]):
            return BEYOND_TIME_T
    return NOT_A_TIMESTAMP


def _decode_time(value: object, pointer: str, outcomes: _Outcomes) -> object:
    text = _text(value, pointer, outcomes)
    if text is None:
        return _KEEP
    time = parse_time(text)
    if time is None:
        return outcomes.problem(pointer, quoted(text) + _refusal(text))
    seconds, micro = time
    warning = _carry_note(text, seconds)
    result: object = seconds
    if micro:
        real = float(_seconds_text(seconds, micro))
        if abs(real) >= REAL_EXACT_LIMIT:
            return outcomes.problem(pointer, _beyond_exact(quoted(text)))
        result = real
    return outcomes.warning(pointer, warning, result) if warning else result


# ---- The records


def _keep(value: object, argument: object) -> object:
    return _KEEP


def _kept(value: object, pointer: str, outcomes: _Outcomes) -> object:
    return _KEEP


class _Plan(NamedTuple):
    """How one field of the map converts: its member name where its path is
    one, its tokens and its pointer; fast(value, argument) converts a member
    that converts without a word (the compiled module's members) and gives
    None for any other, which slow converts or reports."""

    key: str | None
    tokens: tuple[str, ...]
    pointer: str
    fast: Callable[[object, Any], object]
    argument: Any
    slow: _Convert


def _plans(fields: FieldMap, encode: bool, precision: int | None) -> list[_Plan]:
    plans = []
    for field in fields._fields:
        argument: Any = None
        fast: Callable[[object, Any], object]
        slow: _Convert
        if field.kind == "time" and encode:
            fast, argument, slow = _encode_time_member, precision, _encode_time(precision)
        elif field.kind == "time":
            fast, slow = _decode_time_member, _decode_time
        elif field.kind == "status" and encode:
            fast, slow = _encode_status_member, _encode_status
        elif field.kind == "status":
            fast, slow = _keep, _kept
        elif encode:
            argument = kinds[field.kind]
            fast, slow = _encode_code_member, _encode_kind(argument)
        else:
            argument = kinds[field.kind]
            fast, slow = _decode_code_member, _decode_kind(argument)
        key = field.tokens[0] if len(field.tokens) == 1 else None
        plans.append(_Plan(key, field.tokens, _pointer(field.tokens), fast, argument, slow))
    return plans


def _replace(container: Any, key: Any, value: object, owned: set[int]) -> Any:
    """container with the member key set to value: a copy of it, made once
    per conversion (owned holds the copies), so that the record given stays
    as it was."""
    if id(container) not in owned:
        container = container.copy()
        owned.add(id(container))
    container[key] = value
    return container


def _walk(
    container: Any,
    plan: _Plan,
    at: int,
    pointer: str,
    outcomes: _Outcomes,
    require: bool,
    owned: set[int],
) -> Any:
    """container with the members that plan.tokens[at:] reach converted."""
    tokens = plan.tokens
    token = tokens[at]
    last = at + 1 == len(tokens)
    if type(container) is list and token == "*":
        steps: Iterable[tuple[Any, object, str]] = [
            (i, child, f"{pointer}/{i}") for i, child in enumerate(container)
        ]
    else:
        child: object = _ABSENT
        key: Any = token
        index = _array_index(token) if type(container) is list else None
        if index is not None and index < len(container):
            key, child = index, container[index]
        elif type(container) is dict:
            child = container.get(token, _ABSENT)
        steps = ((key, child, pointer + _pointer((token,))),)
    result = container
    for key, child, where in steps:
        if not last and child is not _ABSENT:
            new = _walk(child, plan, at + 1, where, outcomes, require, owned)
        elif child is _ABSENT or child is None:
            if require:
                missing = where + _pointer(tokens[at + 1 :]) if child is _ABSENT else where
                outcomes.problem(missing, "absent" if child is _ABSENT else "null")
            continue
        else:
            new = plan.fast(child, plan.argument)
            if new is None:
                new = plan.slow(child, where, outcomes)
        if new is not _KEEP and new is not child:
            result = _replace(result, key, new, owned)
    return result


def _convert(record: dict[str, Any], plans: list[_Plan], require: bool, strict: bool) -> Converted:
    if not isinstance(record, dict):
        raise TypeError(f"a record is a dict, not {type(record).__name__}")
    outcomes: _Outcomes | None = None  # made where a member asks for it, rarely
    owned: set[int] | None = None  # the containers copied, where a path goes deeper
    result = record
    for plan in plans:
        key, _, pointer, fast, argument, slow = plan
        if key is None:
            outcomes = outcomes or _Outcomes(strict)
            if owned is None:
                owned = {id(result)} if result is not record else set()
            result = _walk(result, plan, 0, "", outcomes, require, owned)
            continue
        # A member of the record itself, the usual field, straight.
        value = result.get(key, _ABSENT)
        if value is _ABSENT or value is None:
            if require:
                outcomes = outcomes or _Outcomes(strict)
                outcomes.problem(pointer, "absent" if value is _ABSENT else "null")
            continue
        new = fast(value, argument)
        if new is None:
            outcomes = outcomes or _Outcomes(strict)
            new = slow(value, pointer, outcomes)
            if new is _KEEP:
                continue
        elif new is _KEEP:
            continue
        if result is record:
            result = record.copy()
            if owned is not None:
                owned.add(id(result))
        result[key] = new
    if result is record:
        result = record.copy()
    findings: list[Finding] = [] if outcomes is None else outcomes.findings
    warnings: list[Finding] = [] if outcomes is None else outcomes.warnings
    # A NamedTuple made as a tuple is, at a third of the cost of its __new__.
    made: Converted = tuple.__new__(Converted, (result, findings, warnings))
    return made


def encode_record(
    record: dict[str, Any],
    fields: FieldMap,
    *,
    precision: int | None = None,
    require: bool = False,
    strict: bool = False,
) -> Converted:
    """The record with the members that fields names converted to texts, as
    ``qvjson record --encode`` converts them: a kind's code (an int within
    C's int) to its text, seconds (an int, or a float taken to the nearest
    microsecond) to the timestamp text with the fewest fraction digits that
    hold them, or precision digits, a status code to its message.  The
    record given is left as it is; every member the map does not name is
    kept.  A member that is absent or None is left as it is, and with
    require is a finding.  With strict, a warning is a finding."""
    if precision is None:
        return _convert(record, fields._encoding, require, strict)
    if not _is_integer(precision) or precision < 0:
        raise ValueError(f"a precision of {precision!r}: fraction digits are 0 or more")
    return _convert(record, fields._plans(True, precision), require, strict)


def decode_record(
    record: dict[str, Any], fields: FieldMap, *, require: bool = False, strict: bool = False
) -> Converted:
    """The record with the members that fields names converted from texts,
    as ``qvjson record --decode`` converts them: a kind's text to its code,
    a timestamp text to its seconds (an int for whole seconds, else the
    float nearest to them); status texts are left as they are.  As
    encode_record otherwise."""
    return _convert(record, fields._decoding, require, strict)
