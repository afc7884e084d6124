# SPDX-License-Identifier: MIT
"""Records, on the library's record engine: JSON Lines text converted or
checked line by line (``encode_text``, ``encode_lines`` and the others), and
parsed records (dicts, as json.loads gives them) whose members a field map
names (``encode_record``, ``decode_record``).  Every rule, limit and message
is the library's; this module holds what is about Python objects: how a
dict is walked and copied, and how a Python value is put to the library."""

from __future__ import annotations

import json
import math
import os
from typing import IO, Any, Iterable, Iterator, Mapping, NamedTuple, Sequence, Union

from ._errors import Error
from ._qvjson import (
    _DECODE,
    _ENCODE,
    _FIELD_OPTIONAL,
    _FIELD_REQUIRE,
    _PRECISION,
    _REQUIRE,
    _RESPELL,
    _SOURCE_FIELD,
    _SOURCE_MAP,
    _SOURCE_PAIR,
    _STRICT,
    _VALIDATE,
    _RecordMap,
)

__all__ = [
    "Converted",
    "ConvertedText",
    "FieldMap",
    "Finding",
    "decode_lines",
    "decode_record",
    "decode_text",
    "encode_lines",
    "encode_record",
    "encode_text",
    "validate_lines",
    "validate_text",
]


class Finding(NamedTuple):
    """A member that did not convert or is not valid, or converted with a
    warning, or a line that is not a record: the member's JSON Pointer
    (``/jobs/2/state``; ``""`` for the whole line) and what is wrong, in the
    tool's words (a warning's starting ``warning: ``); the library's
    category (``not-a-name``, ``bad-line``, ...; ``not-json`` for a Python
    value JSON has no text for); the value's JSON text (as the line spells
    it), the JSON text the writers would write where there is one; whether
    it is a warning."""

    path: str
    message: str
    category: str = ""
    value: str | None = None
    written: str | None = None
    warning: bool = False


class Converted(NamedTuple):
    """What a conversion of a dict gives: the record with its members
    converted, the findings (members left as they were) and the warnings
    (members converted all the same)."""

    record: dict[str, Any]
    findings: list[Finding]
    warnings: list[Finding]

    @property
    def ok(self) -> bool:
        """Whether every member converted, as the tool's exit status 0."""
        return not self.findings


Text = Union[str, bytes]


class ConvertedText(NamedTuple):
    """What a conversion of a line gives: the line (of the type given, with
    a line feed where it had one) with its members converted, every other
    byte kept, or the line as it was where it is not a record; the findings
    and the warnings."""

    text: Text
    findings: list[Finding]
    warnings: list[Finding]

    @property
    def ok(self) -> bool:
        """Whether every member converted and the line is a record."""
        return not self.findings


def _finding(row: tuple[str, bool, str | None, str | None, str | None, str]) -> Finding:
    category, warning, pointer, value, written, message = row
    if warning:
        message = "warning: " + message
    return Finding(pointer or "", message, category, value, written, warning)


def _split(rows: Iterable[Any]) -> tuple[list[Finding], list[Finding]]:
    findings: list[Finding] = []
    warnings: list[Finding] = []
    for row in rows:
        finding = _finding(row)
        (warnings if finding.warning else findings).append(finding)
    return findings, warnings


# ---- The field map

MapSource = Union[str, "os.PathLike[str]", IO[str], IO[bytes]]
_KIND_KEYS = ("kind", "require", "optional")


def _describe(value: object) -> str:
    return type(value).__name__


def _pair(path: object, kind: object) -> tuple[int, str, str, int]:
    """A map entry as the library takes it: PATH, KIND and marks."""
    if not isinstance(path, str):
        raise TypeError(f"a PATH is a str, not {_describe(path)}: {path!r}")
    flags = 0
    if isinstance(kind, Mapping):
        unknown = [key for key in kind if key not in _KIND_KEYS]
        if unknown:
            raise TypeError(f"the KIND of {path!r}: unknown key {unknown[0]!r} (keys: kind, require, optional)")
        marks = {key: kind.get(key, False) for key in ("require", "optional")}
        for key, mark in marks.items():
            if not isinstance(mark, bool):
                raise TypeError(f"the KIND of {path!r}: {key} is a bool, not {_describe(mark)}")
        flags = (_FIELD_REQUIRE if marks["require"] else 0) | (_FIELD_OPTIONAL if marks["optional"] else 0)
        kind = kind.get("kind")
    if not isinstance(kind, str):
        raise TypeError(
            f"the KIND of {path!r} is a str (a kind's stem, time or status), not {_describe(kind)}: {kind!r}"
        )
    return (_SOURCE_PAIR, path, kind, flags)


def _array_index(token: str) -> int | None:
    """The element an RFC 6901 index token names: digits without a leading zero."""
    if token.isascii() and token.isdigit() and (token == "0" or token[0] != "0"):
        return int(token)
    return None


class _Entry(NamedTuple):
    number: int
    path: str
    kind: str
    tokens: tuple[str, ...]
    key: str | None  # the member name, where the PATH is one step
    required: bool
    pointer: str  # the member's pointer, where the PATH is one step


class FieldMap:
    """Which members of a record hold which kind of value: PATH -> KIND, as
    ``qvjson record`` takes them, compiled once by the library.

    fields is a mapping of PATH to KIND, or an iterable of (PATH, KIND)
    pairs.  A PATH is a member name, taken as it stands, or, when it starts
    with ``/``, an RFC 6901 JSON Pointer in which ``*`` where the value is
    an array stands for every element of it.  A KIND is a kind's stem,
    ``time`` or ``status``, marked ``!`` where the member is required, or
    a dict ``{"kind": ..., "require": bool, "optional": bool}``.
    ``FieldMap.load`` reads map files and ``PATH=KIND`` texts.  TypeError
    for a PATH or KIND of the wrong type; qvjson.Error (a ValueError), in
    the library's words, for a map that is not one: an empty or malformed
    PATH, one given twice, two that may reach the same member, a KIND that
    is not one, no field at all."""

    def __init__(self, fields: Mapping[str, Any] | Iterable[tuple[str, Any]]) -> None:
        if isinstance(fields, (str, bytes)):
            raise TypeError("fields is a mapping of PATH to KIND, or (PATH, KIND) pairs, not a str")
        items = fields.items() if isinstance(fields, Mapping) else fields
        sources = []
        names = []
        for item in items:
            if not (isinstance(item, tuple) and len(item) == 2):
                hint = " (for PATH=KIND texts, FieldMap.load(fields=[...]))" if isinstance(item, str) else ""
                raise TypeError(f"a field is a (PATH, KIND) pair, not {item!r}{hint}")
            sources.append(_pair(*item))
            names.append(f"PATH {json.dumps(item[0], ensure_ascii=False)}")
        self._compile(sources, names)

    def _compile(self, sources: Sequence[tuple[int, Text, str | None, int]], names: list[str]) -> None:
        if not sources:
            raise Error("no field map: give at least one PATH and its KIND")
        try:
            self._map = _RecordMap(sources)
        except ValueError as error:
            message, _code, source, _other = error.args
            # A map file or a PATH=KIND text is named; a pair's PATH is in the message.
            named = 0 <= source < len(names) and not names[source].startswith("PATH")
            where = names[source] + ": " if named else ""
            raise Error(where + message) from None
        entries = []
        self._warnings: list[str] = []
        for index, (path, kind, flags, _source, warning, tokens) in enumerate(self._map.entries()):
            key = tokens[0] if len(tokens) == 1 else None
            pointer = "" if key is None else "/" + _escape(key)
            entries.append(_Entry(index, path, kind, tokens, key, bool(flags & _FIELD_REQUIRE), pointer))
            if warning is not None:
                self._warnings.append(warning)
        self._entries = entries
        # The library's answers for short scalar values that converted
        # without a finding, by options, then entry, type and value: it
        # keeps no state, so an answer asked again is the same.  Bounded:
        # at most _ANSWERS_MAX for each of the few sets of options.
        self._answers: dict[tuple[Any, ...], dict[tuple[Any, ...], object]] = {}

    @classmethod
    def load(cls, *maps: MapSource, fields: Iterable[str] = ()) -> FieldMap:
        """The map of map files (a path or an open file each), in their
        order, then of ``PATH=KIND`` texts, as ``--map`` and ``--field``
        give them.  A map file is one JSON object of PATH: KIND, without a
        PATH twice.  OSError (FileNotFoundError, ...) for a file that
        cannot be read; qvjson.Error naming the file for one that is not a
        map."""
        if isinstance(fields, (str, bytes)):
            raise TypeError("fields is an iterable of PATH=KIND texts, not one text")
        sources: list[tuple[int, Text, str | None, int]] = []
        names: list[str] = []
        for source in maps:
            if isinstance(source, (str, os.PathLike)):
                shown = os.fsdecode(source)
                with open(source, "rb") as file:
                    text: Text = file.read()
            elif hasattr(source, "read"):
                shown = str(getattr(source, "name", repr(source)))
                text = source.read()
            else:
                raise TypeError(f"a map is a path or an open file, not {_describe(source)}")
            if not isinstance(text, (str, bytes)):
                raise TypeError(f"reading {shown!r} gave {_describe(text)}, not str or bytes")
            sources.append((_SOURCE_MAP, text, None, 0))
            names.append(f"map file {json.dumps(shown, ensure_ascii=False)}")
        for option in fields:
            if not isinstance(option, str):
                raise TypeError(f"a field is a PATH=KIND text, not {_describe(option)}")
            sources.append((_SOURCE_FIELD, option, None, 0))
            names.append(f"field {json.dumps(option, ensure_ascii=False)}")
        made = cls.__new__(cls)
        made._compile(sources, names)
        return made

    def items(self) -> list[tuple[str, str]]:
        """The map's PATH, KIND pairs, in order, the KIND without marks."""
        return [(entry.path, entry.kind) for entry in self._entries]

    @property
    def warnings(self) -> list[str]:
        """What the library warns of the map's PATHs (a name that holds a
        ``/``, read as a name)."""
        return list(self._warnings)

    def __repr__(self) -> str:
        return f"FieldMap({dict(self.items())!r})"


def _fields(fields: object) -> FieldMap:
    if not isinstance(fields, FieldMap):
        raise TypeError(
            f"fields is a FieldMap, not {_describe(fields)}: make one with qvjson.FieldMap({fields!r})"
            if isinstance(fields, Mapping)
            else f"fields is a FieldMap, not {_describe(fields)}"
        )
    return fields


def _precision(precision: object) -> int | None:
    """Fraction digits: None for the fewest that hold the time, else an int
    of 0 or more, above 6 meaning 6."""
    if precision is None:
        return None
    if isinstance(precision, bool) or not isinstance(precision, int):
        raise TypeError(f"precision is an int or None, not {_describe(precision)}: {precision!r}")
    if precision < 0:
        raise Error(f"a precision of {precision}: fraction digits are 0 or more")
    return min(int(precision), 6)


def _flags(require: bool, strict: bool, compact: bool = False, precision: int | None = None) -> int:
    return (
        (_REQUIRE if require else 0)
        | (_STRICT if strict else 0)
        | (_RESPELL if compact else 0)
        | (0 if precision is None else _PRECISION)
    )


# ---- Lines of text


def _line(line: object) -> Text:
    """A line as the compiled module takes it: a str or bytes (a bytearray
    or memoryview as bytes), a line feed at its end allowed."""
    if isinstance(line, (str, bytes)):
        return line
    if isinstance(line, (bytearray, memoryview)):
        return bytes(line)
    raise TypeError(f"a line is a str or bytes, not {_describe(line)}")


def _record(fields: FieldMap, line: object, mode: int, flags: int, digits: int) -> tuple[Any, Any]:
    try:
        return fields._map.record(_line(line), mode, flags, digits)
    except ValueError as error:
        raise Error(str(error)) from None


def _convert_text(line: object, fields: FieldMap, mode: int, flags: int, precision: int | None) -> ConvertedText:
    text, rows = _record(fields, line, mode, flags, precision or 0)
    findings, warnings = _split(rows) if rows else ([], [])
    made: ConvertedText = tuple.__new__(ConvertedText, (text, findings, warnings))
    return made


def encode_text(
    line: Text, fields: FieldMap, *, precision: int | None = None, require: bool = False,
    strict: bool = False, compact: bool = False,
) -> ConvertedText:  # fmt: skip
    """One line of JSON Lines (str or bytes) with the members that fields
    names converted to texts, as ``qvjson record --encode`` converts them,
    every other byte kept; a line that is not a record comes back as it
    was, with a finding of category ``bad-line``.  A line feed at the end
    (and a carriage return before it) is taken as the tool takes it, and
    kept; qvjson.Error for a line feed before the end.  With compact, the
    record is written as 1.2 wrote it (jansson's compact text)."""
    digits = _precision(precision)
    return _convert_text(line, _fields(fields), _ENCODE, _flags(require, strict, compact, digits), digits)


def decode_text(
    line: Text, fields: FieldMap, *, require: bool = False, strict: bool = False, compact: bool = False
) -> ConvertedText:
    """As encode_text, the members converted from texts, as ``qvjson record
    --decode`` converts them."""
    return _convert_text(line, _fields(fields), _DECODE, _flags(require, strict, compact), None)


def validate_text(line: Text, fields: FieldMap, *, require: bool = False) -> list[Finding]:
    """The findings of ``qvjson validate`` on one line: each member whose
    text is not one the writers write, and a line that is not a record."""
    _, rows = _record(_fields(fields), line, _VALIDATE, _flags(require, False), 0)
    return [_finding(row) for row in rows]


def _convert_lines(lines: Iterable[Text], fields: FieldMap, mode: int, flags: int, precision: int | None) -> Iterator[ConvertedText]:
    def found(text: Text, rows: list[Any]) -> ConvertedText:
        findings, warnings = _split(rows)
        made: ConvertedText = tuple.__new__(ConvertedText, (text, findings, warnings))
        return made

    def other(line: object) -> ConvertedText:
        return _convert_text(line, fields, mode, flags, precision)

    # The compiled module's iterator: one call into it a line.
    converted: Iterator[ConvertedText] = fields._map.lines(
        lines, mode, flags, precision or 0, ConvertedText, found, other
    )
    return converted


def encode_lines(
    lines: Iterable[Text], fields: FieldMap, *, precision: int | None = None, require: bool = False,
    strict: bool = False, compact: bool = False,
) -> Iterator[ConvertedText]:  # fmt: skip
    """encode_text of each line, lazily: an open file (text or binary)
    serves, and the results written one after the other are the tool's
    output."""
    digits = _precision(precision)
    return _convert_lines(lines, _fields(fields), _ENCODE, _flags(require, strict, compact, digits), digits)


def decode_lines(
    lines: Iterable[Text], fields: FieldMap, *, require: bool = False, strict: bool = False, compact: bool = False
) -> Iterator[ConvertedText]:
    """decode_text of each line, lazily."""
    return _convert_lines(lines, _fields(fields), _DECODE, _flags(require, strict, compact), None)


def validate_lines(lines: Iterable[Text], fields: FieldMap, *, require: bool = False) -> Iterator[list[Finding]]:
    """validate_text of each line, lazily: one list of findings a line."""
    fields = _fields(fields)
    flags = _flags(require, False)

    def found(text: None, rows: list[Any]) -> list[Finding]:
        return [_finding(row) for row in rows]

    def other(line: object) -> list[Finding]:
        _, rows = _record(fields, line, _VALIDATE, flags, 0)
        return [_finding(row) for row in rows]

    checked: Iterator[list[Finding]] = fields._map.lines(lines, _VALIDATE, flags, 0, None, found, other)
    return checked


# ---- Parsed records: each named value put to the library

_KEEP = object()  # a member left as it is
_ABSENT = object()  # a member that is not there
_ANSWERS_MAX = 4096  # answers kept per map
_KEPT_TEXT_MAX = 64  # the longest str whose answer is kept


def _json_text(value: object) -> str | None:
    """The JSON text of a Python value as json.loads would have given it:
    an infinite float is what 1e400 reads as, a list or a dict that holds
    what JSON cannot spell stands as an empty one (no kind converts a
    container, so the library's verdict is the same); None for a value
    JSON has no text for (nan, a tuple, bytes)."""
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, int):
        return str(int(value))
    if isinstance(value, float):
        if math.isfinite(value):
            return repr(float(value))
        return None if math.isnan(value) else ("1e400" if value > 0 else "-1e400")
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, (list, dict)):
        try:
            return json.dumps(value, allow_nan=False)
        except (TypeError, ValueError):
            return "[]" if isinstance(value, list) else "{}"
    return None


def _python_value(text: str) -> object:
    """The value of the library's JSON text: a str, an int or a float."""
    if text[0] == '"':
        return text[1:-1] if "\\" not in text else json.loads(text)
    if "." in text or "e" in text or "E" in text:
        return float(text)
    return int(text)


def _answers(fields: FieldMap, mode: int, flags: int, precision: int | None) -> dict[tuple[Any, ...], object]:
    """The answers the map keeps for conversions with these options, by
    (entry, type, value)."""
    options = (mode, flags, precision)
    answers = fields._answers.get(options)
    if answers is None:
        answers = fields._answers[options] = {}
    return answers


class _Run:
    """One conversion of a dict: its options and what it found."""

    __slots__ = ("fields", "mode", "flags", "precision", "require", "findings", "warnings", "absent_at", "answers")

    def __init__(self, fields: FieldMap, mode: int, flags: int, precision: int | None, require: bool) -> None:
        self.fields = fields
        self.answers = _answers(fields, mode, flags, precision)
        self.mode = mode
        self.flags = flags
        self.precision = precision or 0
        self.require = require or False
        self.findings: list[Finding] = []
        self.warnings: list[Finding] = []
        self.absent_at: set[str] = set()  # the pointers reported absent

    def value(self, entry: _Entry, value: object, pointer: str) -> object:
        """The member's new value, or _KEEP."""
        kind = type(value)
        cached = (kind is int or kind is float or (kind is str and len(value) <= _KEPT_TEXT_MAX))  # type: ignore[arg-type]
        answers = self.answers
        if cached:
            key = (entry.number, kind, value)
            answer = answers.get(key, _ABSENT)
            if answer is not _ABSENT:
                return answer
        text = _json_text(value)
        if text is None:
            self.findings.append(Finding(
                pointer, f"a {_describe(value)} ({value!r}) is not a JSON value: a record holds str, int, "
                "finite float, bool, None, list and dict", "not-json",
            ))  # fmt: skip
            return _KEEP
        converted, rows = self.fields._map.value(entry.number, self.mode, self.flags, self.precision, pointer, text)
        result = _KEEP if converted is None else _python_value(converted)
        if rows:
            findings, warnings = _split(rows)
            self.findings += findings
            self.warnings += warnings
        elif cached:
            if len(answers) >= _ANSWERS_MAX:
                answers.clear()
            answers[key] = result
        return result

    def absent(self, entry: _Entry, pointer: str, null: bool) -> None:
        """A member that is absent or null: a finding where it is required."""
        if self.require or entry.required:
            if not null:
                # Entries cut to one pointer (/jobs for /jobs/*/a and
                # /jobs/*/b) are one absent member, named once.
                if pointer in self.absent_at:
                    return
                self.absent_at.add(pointer)
            _, rows = self.fields._map.value(
                entry.number, self.mode, self.flags, self.precision, pointer, "null" if null else None
            )
            findings, warnings = _split(rows)
            self.findings += findings
            self.warnings += warnings


def _replace(container: Any, key: Any, value: object, owned: set[int]) -> Any:
    """container with the member key set to value: a copy of it, made once
    per conversion (owned holds the copies), so that the record given stays
    as it was."""
    if id(container) not in owned:
        container = container.copy()
        owned.add(id(container))
    container[key] = value
    return container


def _escape(token: str) -> str:
    return token.replace("~", "~0").replace("/", "~1")


def _walk(container: Any, entry: _Entry, at: int, pointer: str, run: _Run, owned: set[int]) -> Any:
    """container with the members that entry.tokens[at:] reach converted."""
    tokens = entry.tokens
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
        steps = ((key, child, pointer + "/" + _escape(token)),)
    result = container
    for key, child, where in steps:
        if not last and child is not _ABSENT:
            new = _walk(child, entry, at + 1, where, run, owned)
        elif child is _ABSENT or child is None:
            if child is _ABSENT and token == "*" and type(container) is not dict:
                # A "*" into a value that is neither array nor object
                # stands for no element: named by the value's pointer.
                where = pointer
            elif child is _ABSENT:
                # Its own pointer: the steps after it up to a "*", which
                # would stand for no element.
                for rest in tokens[at + 1 :]:
                    if rest == "*":
                        break
                    where += "/" + _escape(rest)
            run.absent(entry, where, child is None)
            continue
        else:
            new = run.value(entry, child, where)
        if new is not _KEEP and new is not child:
            result = _replace(result, key, new, owned)
    return result


def _convert(record: object, fields: object, mode: int, flags: int, precision: int | None, require: bool) -> Converted:
    if not isinstance(record, dict):
        raise TypeError(f"a record is a dict, not {_describe(record)}")
    if type(fields) is not FieldMap:
        fields = _fields(fields)
    if require:
        flags |= _REQUIRE
    answers = fields._answers.get((mode, flags, precision))
    if answers is None:
        answers = _answers(fields, mode, flags, precision)
    run: _Run | None = None  # made where a member asks the library, rarely
    owned: set[int] = set()
    result: dict[str, Any] = record.copy()
    for entry in fields._entries:
        key = entry.key
        if key is None:
            if run is None:
                run = _Run(fields, mode, flags, precision, require)
            if not owned:
                owned.add(id(result))
            result = _walk(result, entry, 0, "", run, owned)
            continue
        # A member of the record itself, the usual field, straight; the
        # common values from the answers kept.
        value = result.get(key, _ABSENT)
        if value is _ABSENT or value is None:
            if require or entry.required:
                if run is None:
                    run = _Run(fields, mode, flags, precision, require)
                run.absent(entry, entry.pointer, value is None)
            continue
        kind = type(value)
        if kind is int or kind is str or kind is float:
            new = answers.get((entry.number, kind, value), _ABSENT)
            if new is not _ABSENT:
                if new is not _KEEP:
                    result[key] = new
                continue
        if run is None:
            run = _Run(fields, mode, flags, precision, require)
        new = run.value(entry, value, entry.pointer)
        if new is not _KEEP:
            result[key] = new
    if run is None:
        made: Converted = tuple.__new__(Converted, (result, [], []))
    else:
        made = tuple.__new__(Converted, (result, run.findings, run.warnings))  # type: ignore[arg-type]
    return made


def encode_record(
    record: dict[str, Any], fields: FieldMap, *, precision: int | None = None, require: bool = False,
    strict: bool = False,
) -> Converted:  # fmt: skip
    """The record with the members that fields names converted to texts, as
    ``qvjson record --encode`` converts them, each value decided by the
    library: a kind's code (an int within C's int) to its text, seconds (an
    int, or a float taken to the nearest microsecond) to the timestamp text
    with the fewest fraction digits that hold them, or precision digits
    (an int; above 6 means 6), a status code to its message.  The record
    given is left as it is; every member the map does not name is kept.  A
    member that is absent or None is left as it is, and with require (or
    the PATH's mark) is a finding.  With strict, a warning is a finding."""
    digits = None if precision is None else _precision(precision)
    flags = (_STRICT if strict else 0) | (0 if digits is None else _PRECISION)
    return _convert(record, fields, _ENCODE, flags, digits, require)


def decode_record(
    record: dict[str, Any], fields: FieldMap, *, require: bool = False, strict: bool = False
) -> Converted:
    """The record with the members that fields names converted from texts,
    as ``qvjson record --decode`` converts them: a kind's text to its code,
    a timestamp text to its seconds (an int for whole seconds, else the
    float nearest to them); status texts are left as they are.  As
    encode_record otherwise."""
    return _convert(record, fields, _DECODE, _STRICT if strict else 0, None, require)

