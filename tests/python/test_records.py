# SPDX-License-Identifier: MIT
"""Records: encode_record and decode_record against `qvjson record` on the
same records, with the same field map given to both, as --field options
and as a map file: the converted records, member for member and number
type for number type, and the findings and warnings, message for message
where the texts in them need no escape.  The map's usage errors against
the tool's.  What the tool cannot take (a float that is not finite, an
int beyond 64 bits, a value of a type JSON does not have, a text that
needs escapes in a message) is tested on its own.  The tool must have
the command record; without it the differential tests are skipped."""

from __future__ import annotations

import json
import math
import re
import subprocess
import time
from pathlib import Path
from typing import Any

import pytest
from hypothesis import given
from hypothesis import strategies as st

import qvjson
from support import INT_MAX, INT_MIN, build_file, time_t_holds

FIELDS = {
    "job_type": "job_type",
    "state": "job_state",
    "/times/start": "time",
    "end": "time",
    "/jobs/*/status": "status",
    "/jobs/*/reason": "retry_reason",
    "/a~1b/~0c": "host_type",
}
fields = qvjson.FieldMap(FIELDS)


def tool() -> str:
    path = build_file("QVJSON_TOOL")
    known = subprocess.run([path, "help", "record"], capture_output=True).returncode == 0
    if not known:
        # Skipped under CI too: a tool that predates the command is no fault.
        pytest.skip("the tool has no command record: the records are not compared with it")
    return path


def same(a: object, b: object) -> bool:
    """Equal, and of one type at every place: 1 is not 1.0; in one order."""
    if type(a) is not type(b):
        return False
    if isinstance(a, dict):
        assert isinstance(b, dict)
        return list(a) == list(b) and all(same(a[key], b[key]) for key in a)
    if isinstance(a, list):
        assert isinstance(b, list)
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


line = re.compile(r"qvjson: -:1: (.*?): (warning: )?(.*)")


def by_tool(
    record: dict[str, Any], options: list[str], field_options: list[str]
) -> tuple[Any, list[tuple[str, str]], list[tuple[str, str]], int]:
    run = subprocess.run(
        [tool(), "record", *options, *field_options],
        input=json.dumps(record) + "\n",
        capture_output=True,
        text=True,
    )
    findings, warnings = [], []
    # The run's summary, its last line, is the tool's alone.
    messages = run.stderr.splitlines()
    assert messages and messages[-1].startswith("qvjson: record: "), run.stderr
    for message in messages[:-1]:
        match = line.fullmatch(message)
        assert match, message
        path, warning, text = match.groups()
        if warning:
            warnings.append((path, "warning: " + text))
        else:
            findings.append((path, text))
    return json.loads(run.stdout), findings, warnings, run.returncode


def needs_no_escape(value: object) -> bool:
    """Whether every text in value is printable ASCII, short enough that the
    tool's messages quote it whole, as JSON does."""
    if isinstance(value, str):
        return len(value) < 60 and all(" " <= c <= "~" for c in value)
    if isinstance(value, dict):
        return all(needs_no_escape(v) for v in value.values())
    if isinstance(value, list):
        return all(needs_no_escape(v) for v in value)
    return True


def expect_as_the_tool(
    record: dict[str, Any], encode: bool, precision: int | None, require: bool, strict: bool
) -> None:
    options = ["--encode" if encode else "--decode"]
    options += [] if precision is None else ["--precision", str(precision)]
    options += ["--require"] * require + ["--strict"] * strict
    # Optional for the tool: a PATH that matches nothing fails its run, a
    # rule of the run that one record's call does not have.
    field_options = [f"--field={path}={kind}?" for path, kind in FIELDS.items()]
    before = json.dumps(record)
    if encode:
        got = qvjson.encode_record(record, fields, precision=precision, require=require, strict=strict)
    else:
        got = qvjson.decode_record(record, fields, require=require, strict=strict)
    assert json.dumps(record) == before, "the record given changed"
    converted, findings, warnings, status = by_tool(record, options, field_options)
    assert same(got.record, converted), (got.record, converted)
    assert status == (0 if got.ok else 1)
    # The tool gives the findings in the record's order, the dict door in
    # the map's.
    if needs_no_escape(record):
        assert sorted((f.path, f.message) for f in got.findings) == sorted(findings)
        assert sorted((w.path, w.message) for w in got.warnings) == sorted(warnings)
    else:
        assert sorted(f.path for f in got.findings) == sorted(f[0] for f in findings)
        assert sorted(w.path for w in got.warnings) == sorted(w[0] for w in warnings)


# ---- Values of every shape, most of them near what the map asks for

names = st.sampled_from(sorted({n.text for k in qvjson.kinds.values() for n in k.names.values()}))
codes = st.sampled_from([INT_MIN, INT_MIN - 1, -5, -4, -1, 0, 1, 2, 13, 14, 16, 17, 30, 31, 99,
                         INT_MAX, INT_MAX + 1, 2**40, -(2**63), 2**63 - 1,
                         253402300799, 253402300800, -93692592000, -93692592001]) | st.integers(-50, 50)
stamps = st.sampled_from([
    "2013-06-01 12:00:00 UTC", "2013-06-01 12:00:00.250 UTC", "2013-06-01 12:00:00.000001 UTC",
    "2013-6-1 12:0:0 UTC", "2013-02-30 00:00:00 UTC", "2013-13-01 00:00:00 UTC",
    "2016-12-31 23:59:60 UTC", "1969-12-31 23:59:59.5 UTC", "-999-01-01 00:00:00.5 UTC",
    "9999-12-31 23:59:59.999999 UTC", "2400-02-29 24:00:00 UTC", "2013-06-01T12:00:00 UTC",
    "2013-06-01 12:00:00.1234567 UTC", "2013-06-01 12:00:00. 5 UTC", " 2013-06-01 12:00:00 UTC",
    "2013-06-01 12:00:00", "",
])  # fmt: skip
reals = st.sampled_from([
    1370088000.25, 1370088000.0, 1370088000.1, 1370088000.1234567, -0.5, -1.25, 0.0, -0.0,
    1e-7, 0.9999995, 8589934591.5, 8589934592.5, -8589934592.5, 1e15, 1.5e16, 9.3e18, -9.3e18,
    253402300800.0, 6.7e16, -6.8e16, 9.21e18, -9.22e18, -93692592001.0,
]) | st.floats(-1e10, 1e10, allow_nan=False)  # fmt: skip
unknown_forms = st.sampled_from(["UnknownValue 42", "UnknownValue -4", "UnknownValue 4294967297",
                                 "UnknownValue 99999999999999999999", "UnknownValue 7x",
                                 "UnknownValue ", "UnknownValue +7", "UnknownValue"])
scalars = (
    codes | reals | names | stamps | unknown_forms | st.text(max_size=12)
    | st.sampled_from([True, False, None, "a\0b", "Active\0"])
)  # fmt: skip
values = scalars | st.lists(scalars, max_size=2) | st.dictionaries(st.sampled_from(["x", "0"]), scalars, max_size=1)
maybe = st.one_of(st.none(), st.just(...), values)  # ... stands for an absent member
job = st.fixed_dictionaries({}, optional={"status": values, "reason": values, "state": values})


def with_members(members: dict[str, object]) -> dict[str, Any]:
    return {key: value for key, value in members.items() if value is not ...}


records = st.builds(
    with_members,
    st.fixed_dictionaries({
        "job_type": maybe, "state": maybe, "end": maybe, "other": st.just({"kept": [1, 2.5, "x"]}),
        "times": st.one_of(st.just(...), st.none(), st.builds(lambda v: with_members({"start": v}), maybe) | values),
        "jobs": st.one_of(st.just(...), st.lists(job, max_size=3), values),
        "a/b": st.one_of(st.just(...), st.builds(lambda v: with_members({"~c": v}), maybe)),
    }),
)  # fmt: skip
options = st.tuples(st.booleans(), st.none() | st.integers(0, 7), st.booleans(), st.booleans())


@given(records, options)
def test_as_the_tool(record: dict[str, Any], option: tuple[bool, int | None, bool, bool]) -> None:
    encode, precision, require, strict = option
    expect_as_the_tool(record, encode, precision if encode else None, require, strict)


@given(records.filter(lambda r: "end" in r), st.booleans())
def test_encoded_records_decode_back(record: dict[str, Any], strict: bool) -> None:
    encoded = qvjson.encode_record(record, fields, strict=strict).record
    expect_as_the_tool(encoded, False, None, False, strict)


def test_one_map_file_serves_both(tmp_path: Path) -> None:
    map_file = tmp_path / "map.json"
    map_file.write_text(json.dumps({"state": "job_state", "/times/start": "time"}))
    record = {"state": "Done", "times": {"start": "2013-06-01 12:00:00.250 UTC"}, "n": 1}
    loaded = qvjson.FieldMap.load(map_file, fields=["end=time"])
    assert loaded.items() == [("state", "job_state"), ("/times/start", "time"), ("end", "time")]
    with open(map_file, "rb") as open_file:
        assert qvjson.FieldMap.load(open_file).items() == loaded.items()[:2]
    got = qvjson.decode_record(record, loaded)
    converted, findings, warnings, status = by_tool(
        record, ["--decode", "--map", str(map_file)], ["--field", "end=time?"]
    )
    assert same(got.record, converted) and got.findings == findings == [] and status == 0
    assert got.record == {"state": 3, "times": {"start": 1370088000.25}, "n": 1}


MAPS = [
    {"": "time"},
    {"/a/~2": "time"},
    {"a": "job_stat"},
    {"/jobs/*/state": "job_state", "/jobs/0/state": "job_state"},
    {"/jobs/*": "time", "/jobs/7": "status"},
    {"/x/*": "time", "/x/y": "time"},
    {"/x/01": "time", "/x/1": "time"},
    {"a": "time", "/a": "status"},
    {"a\0b": "time"},
    {"/a~1b": "time", "/a~0b": "status", "/a/b": "job_type", "/a/*/b": "time"},
]


@pytest.mark.parametrize("mapping", MAPS, ids=[json.dumps(m) for m in MAPS])
def test_usage_errors_as_the_tool(mapping: dict[str, str]) -> None:
    try:
        qvjson.FieldMap(mapping)
        refused = None
    except qvjson.Error as error:
        refused = str(error)
        assert "--field" not in refused and "--map" not in refused
    options = [f"--field={path}={kind}" for path, kind in mapping.items()]
    if any("\0" in option for option in options):
        assert refused is not None and "NUL" in refused  # no argument holds a NUL
        return
    run = subprocess.run([tool(), "record", "--encode", *options], input="", capture_output=True,
                         text=True)  # fmt: skip
    if refused is None:
        # No record: each PATH is reported as matching none, and fails the run.
        lines = run.stderr.splitlines()[:-1]  # the last: the summary
        assert len(lines) == len(mapping) and run.returncode == 1, run.stderr
        assert all(": matched no member in any record (--field " in line for line in lines)
    else:
        # The library's words, after the tool's name for the source.
        assert run.returncode == 2
        assert ": " + refused in run.stderr.splitlines()[0], (run.stderr, refused)


# ---- The answers a FieldMap keeps


@pytest.mark.parametrize("encode", [True, False])
@given(value=scalars)
def test_kept_answers_are_the_library_s(encode: bool, value: object) -> None:
    # A FieldMap keeps the library's answers for short values that convert
    # without a word: asked again, and asked of a map that has kept none,
    # the answer is the same.
    record = {"state": value, "end": value, "job_type": value}
    convert = qvjson.encode_record if encode else qvjson.decode_record
    first = convert(record, fields)
    again = convert(record, fields)
    fresh = convert(record, qvjson.FieldMap(FIELDS))
    assert same(first.record, again.record) and same(first.record, fresh.record)
    assert first.findings == again.findings == fresh.findings
    assert first.warnings == again.warnings == fresh.warnings


# ---- What the tool cannot take


@pytest.mark.parametrize(
    "value, finding",
    [
        (math.nan, "not-json"),
        (math.inf, "out-of-range"),  # as json.loads reads 1e400
        (-math.inf, "out-of-range"),
        ((1, 2), "not-json"),
        ({1, 2}, "not-json"),
        (b"1", "not-json"),
        (2**70, "out-of-range"),
    ],
)
def test_times_the_tool_cannot_take(value: object, finding: str) -> None:
    got = qvjson.encode_record({"end": value}, fields)
    assert [(f.path, f.category) for f in got.findings] == [("/end", finding)]
    assert got.record == {"end": value}
    if finding == "not-json":
        # Said as what it is, not as a number out of range.
        assert "not a JSON value" in got.findings[0].message and "time_t" not in got.findings[0].message


@pytest.mark.skipif(
    not Path("/usr/share/zoneinfo/right/UTC").exists(), reason="no right/UTC zone (tzdata-legacy)"
)
def test_a_zone_with_leap_seconds_changes_nothing(monkeypatch: pytest.MonkeyPatch) -> None:
    # The carry notes come from the library's calendar, which reads no TZ:
    # under a zone with leap seconds, the C library's gmtime_r would have
    # every valid text carried and second 60 taken as it is.
    texts = ["2013-06-01 12:00:00 UTC", "1972-06-30 23:59:60 UTC", "2016-12-31 23:59:59.5 UTC"]
    plain = [qvjson.decode_record({"end": text}, fields) for text in texts]
    monkeypatch.setenv("TZ", "right/UTC")
    time.tzset()
    try:
        assert [qvjson.decode_record({"end": text}, fields) for text in texts] == plain
    finally:
        monkeypatch.undo()
        time.tzset()
    assert plain[0].warnings == [] and plain[1].warnings != []


def test_int_subclasses_and_enums_encode_as_codes() -> None:
    got = qvjson.encode_record({"state": qvjson.JobState.Done, "job_type": True}, fields)
    assert got.record == {"state": "Done", "job_type": True}
    assert [(f.path, f.message) for f in got.findings] == [
        ("/job_type", "true is not a code (an integer within int)")
    ]


def test_the_record_given_is_left_as_it_was() -> None:
    jobs = [{"reason": 1}, {"reason": 2}]
    record = {"jobs": jobs, "state": 1}
    got = qvjson.encode_record(record, fields)
    assert record == {"jobs": [{"reason": 1}, {"reason": 2}], "state": 1} and record["jobs"] is jobs
    assert got.record == {
        "jobs": [{"reason": "MEDIA IS IN USE"}, {"reason": "DRIVES ARE IN USE"}],
        "state": "Active",
    }
    unchanged = qvjson.encode_record({"x": 1}, fields)
    assert unchanged.record == {"x": 1} and unchanged.ok


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: qvjson.encode_record([], fields), TypeError),  # type: ignore[arg-type]
        (lambda: qvjson.encode_record({}, fields, precision=-1), qvjson.Error),
        (lambda: qvjson.FieldMap({}), qvjson.Error),
        (lambda: qvjson.FieldMap({"a": 1}), TypeError),  # type: ignore[dict-item]
        (lambda: qvjson.FieldMap.load(fields=["no equals sign"]), qvjson.Error),
        (lambda: qvjson.FieldMap.load("/no such directory/map.json"), FileNotFoundError),
    ],
)
def test_what_the_functions_refuse(call: Any, error: type[Exception]) -> None:
    with pytest.raises(error):
        call()


@pytest.mark.parametrize(
    "text, error",
    [
        ("[1]", "not one JSON object of PATH: KIND"),
        ('{"a": 1}', 'the KIND of "a" is neither a string nor an object'),
        ('{"a": "time", "a": "status"}', 'PATH "a" is given twice'),
        ("{", "not JSON: line 1, column 2: the text ends inside the map"),
    ],
)
def test_map_files_that_are_not_one(tmp_path: Path, text: str, error: str) -> None:
    map_file = tmp_path / "map.json"
    map_file.write_text(text)
    with pytest.raises(qvjson.Error, match=re.escape(error)) as raised:
        qvjson.FieldMap.load(map_file)
    assert str(raised.value).startswith(f'map file "{map_file}": ')
    run = subprocess.run([tool(), "record", "--encode", "--map", str(map_file)], input="",
                         capture_output=True)  # fmt: skip
    assert run.returncode == 2


# ---- Errors in the user's words (each a clear exception of the right type)


@pytest.mark.parametrize(
    "call, error, words",
    [
        (lambda: qvjson.FieldMap({"a": 3}), TypeError, "the KIND of 'a' is a str"),
        (lambda: qvjson.FieldMap(["a=job_state"]), TypeError, "FieldMap.load(fields="),
        (lambda: qvjson.FieldMap({None: "time"}), TypeError, "a PATH is a str, not NoneType"),
        (lambda: qvjson.FieldMap({"a": {"kind": "time", "require": 1}}), TypeError, "require is a bool"),
        (lambda: qvjson.encode_record({}, {"a": "time"}), TypeError, "qvjson.FieldMap({'a': 'time'})"),
        (lambda: qvjson.decode_record({}, None), TypeError, "fields is a FieldMap"),
        (lambda: qvjson.encode_record({}, fields, precision="3"), TypeError, "precision is an int"),
        (lambda: qvjson.encode_record({}, fields, precision=1.0), TypeError, "precision is an int"),
        (lambda: qvjson.encode_record({}, fields, precision=True), TypeError, "precision is an int"),
        (lambda: qvjson.FieldMap({"a": "times"}), qvjson.Error, 'unknown KIND "times"'),
        (lambda: qvjson.encode_text(b"{}\n{}", fields), qvjson.Error, "a line feed before its end"),
        (lambda: qvjson.encode_text(17, fields), TypeError, "a line is a str or bytes"),
        (lambda: list(qvjson.encode_lines(["{}", "{}\n{}"], fields)), qvjson.Error, "a line feed before"),
        (lambda: list(qvjson.decode_lines([b"{}", None], fields)), TypeError, "not NoneType"),
        (lambda: list(qvjson.validate_lines([{}], fields)), TypeError, "a line is a str or bytes"),
        (lambda: qvjson.encode_lines(7, fields), TypeError, "not iterable"),  # type: ignore[arg-type]
    ],
)  # type: ignore[misc]
def test_errors_say_what_to_do(call: Any, error: type[Exception], words: str) -> None:
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)
    # The package's words, not the tool's options.
    assert "--field" not in str(raised.value) and "--map" not in str(raised.value)


def test_map_files_as_users_have_them(tmp_path: Path) -> None:
    deep = tmp_path / "deep.json"
    deep.write_text('{"a": ' * 100000 + '"time"' + "}" * 100000)
    with pytest.raises(qvjson.Error, match=re.escape(f'map file "{deep}"')):
        qvjson.FieldMap.load(deep)
    latin = tmp_path / "latin.json"
    latin.write_bytes(b'{"\xe9t\xe9": "time"}')
    with pytest.raises(qvjson.Error, match=re.escape(f'map file "{latin}"')):
        qvjson.FieldMap.load(latin)
    with pytest.raises(FileNotFoundError):
        qvjson.FieldMap.load(tmp_path / "missing.json")
    with pytest.raises(IsADirectoryError):
        qvjson.FieldMap.load(tmp_path)


def test_every_precision_above_six_is_six() -> None:
    # No answer or plan is kept per precision: any number of them cost
    # nothing beyond the answers' bound.
    record = {"end": 1370088000.25}
    six = qvjson.encode_record(record, fields, precision=6).record
    for precision in (7, 100, 10**6, 2**70):
        assert qvjson.encode_record(record, fields, precision=precision).record == six
    assert all(options[2] is None or options[2] <= 6 for options in fields._answers)
    assert all(len(kept) <= qvjson._records._ANSWERS_MAX for kept in fields._answers.values())


# ---- Bugs of the package's own copy of the rules, gone with the copy


@pytest.mark.parametrize("text", ["2013-06-00 00:00:00 UTC", "2013-06--1 00:00:00 UTC", "2013-00-00 00:00:00 UTC"])
def test_a_day_of_zero_or_below_converts_with_its_warning(text: str) -> None:
    got = qvjson.decode_record({"end": text}, fields)
    line = qvjson.decode_text(json.dumps({"end": text}), fields)
    assert json.loads(line.text) == got.record
    assert [(w.path, w.message, w.category) for w in got.warnings] == [
        (w.path, w.message, w.category) for w in line.warnings
    ]
    if qvjson.parse_time(text) is not None:
        assert got.ok and isinstance(got.record["end"], int)


def test_the_low_bits_warning_speaks_of_no_clamp() -> None:
    got = qvjson.decode_record({"state": "UnknownValue 4294967297"}, fields)
    assert got.record == {"state": 1}
    assert [w.category for w in got.warnings] == ["low-bits"]
    assert "clamp" not in got.warnings[0].message


def test_decoded_times_do_not_follow_the_locale(tmp_path: Path) -> None:
    # A locale whose decimal point is a comma, made with localedef where the
    # system has none; a subprocess, as setlocale is the whole process's.
    import os
    import shutil
    import sys

    env = dict(os.environ, LC_ALL="C")
    if shutil.which("localedef") and Path("/usr/share/i18n/locales/de_DE").exists():
        made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", str(tmp_path / "de_DE.UTF-8")],
                              capture_output=True)  # fmt: skip
        if made.returncode in (0, 1) and (tmp_path / "de_DE.UTF-8").exists():
            env["LOCPATH"] = str(tmp_path)
    # Past -2^33 s where time_t holds it, else its least second but one.
    early, seconds = ("1697-10-17 11:03:28.5 UTC", "-8589934591.5") if time_t_holds(-(2**33)) else (
        "1901-12-13 20:45:52.5 UTC", "-2147483647.5")
    script = (
        "import locale, qvjson\n"
        "locale.setlocale(locale.LC_ALL, 'de_DE.UTF-8')\n"
        "assert locale.localeconv()['decimal_point'] == ','\n"
        "m = qvjson.FieldMap({'t': 'time'})\n"
        f"print(qvjson.decode_record({{'t': '{early}'}}, m).record['t'])\n"
        "print(qvjson.decode_text('{\"t\":\"2013-06-01 12:00:00.1 UTC\"}', m).text)\n"
        "print(qvjson.encode_text('{\"t\":1370088000.25}', m).text)\n"
    )
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env)
    if "unsupported locale setting" in run.stderr:
        pytest.skip("no locale with a decimal comma (localedef and the de_DE source are missing)")
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        seconds, '{"t":1370088000.1}', '{"t":"2013-06-01 12:00:00.25 UTC"}'
    ]


# ---- The text interface: lines as users hold them


@pytest.mark.parametrize(
    "line, text",
    [
        ('{"state": 1}', '{"state": "Active"}'),
        ('{"state": 1}\n', '{"state": "Active"}\n'),
        ('{"state": 1}\r\n', '{"state": "Active"}\n'),  # as the tool reads lines
        (b'{"state": 1}\n', b'{"state": "Active"}\n'),
        (bytearray(b'{"state": 1}'), b'{"state": "Active"}'),
        (memoryview(b'{"state": 1}'), b'{"state": "Active"}'),
        ('{"state": 1, "x": "\ud800"}', '{"state": 1, "x": "\ud800"}'),  # no UTF-8: a bad line, as it was
        (b'{"state": 1, "x": "\xff"}', b'{"state": 1, "x": "\xff"}'),
        ("", ""),
        ("  \t", "  \t"),
        ("\n", "\n"),
    ],
)  # type: ignore[misc]
def test_lines_of_every_type_and_end(line: Any, text: Any) -> None:
    got = qvjson.encode_text(line, fields)
    assert got.text == text and type(got.text) is type(text)
    assert [r.text for r in qvjson.encode_lines([line], fields)] == [text]
    if got.text == (line if isinstance(line, (str, bytes)) else bytes(line)) and text.strip():
        assert [f.category for f in got.findings] == ["bad-line"]
        assert [f.category for f in qvjson.validate_text(line, fields)] == ["bad-line"]


def test_lines_of_an_open_file(tmp_path: Path) -> None:
    path = tmp_path / "records.jsonl"
    path.write_bytes(b'{"state": 1}\r\n{"state": "x"}\nnot JSON\n{"end": 0}')
    with open(path, "rb") as binary:
        out = b"".join(r.text for r in qvjson.encode_lines(binary, fields))
    run = subprocess.run([tool(), "record", "--encode", *[f"--field={p}={k}" for p, k in FIELDS.items()],
                          str(path)], capture_output=True)  # fmt: skip
    assert out + b"\n" == run.stdout
    with open(path, encoding="utf-8", newline="") as text:
        assert "".join(r.text for r in qvjson.encode_lines(text, fields)).encode() == out
    with open(path, "rb") as binary:
        found = [[f.category for f in found] for found in qvjson.validate_lines(binary, fields)]
    assert found == [["not-a-string"], ["not-a-name"], ["bad-line"], ["not-a-string"]]


def test_marks_and_warnings_of_a_map() -> None:
    marked = qvjson.FieldMap({"a": "job_state!", "b": {"kind": "time", "require": True}, "c/d": "time"})
    assert marked.items() == [("a", "job_state"), ("b", "time"), ("c/d", "time")]
    assert [(f.path, f.category) for f in qvjson.encode_record({}, marked).findings] == [
        ("/a", "absent"), ("/b", "absent")
    ]
    assert [(f.path, f.category) for f in qvjson.encode_text("{}", marked).findings] == [
        ("/a", "absent"), ("/b", "absent")
    ]
    assert len(marked.warnings) == 1 and marked.warnings[0].startswith('PATH "c/d" ')
