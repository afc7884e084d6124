# SPDX-License-Identifier: MIT
"""The doors of the record engine held to one answer: a small C driver over
the C interface, ``qvjson record`` and ``qvjson validate``, Python's text
interface (bytes and str) and Python's dict interface, on a generated
corpus (record_corpus.py): many field maps, records of every shape and
broken lines.  The C driver is the reference; every other door must give
its output byte for byte and its findings finding for finding.  The dict
door is held to what a dict can tell: the converted record, type for type,
and the findings, their messages where the value's spelling is the one
Python writes."""

from __future__ import annotations

import json
import random
import re
import subprocess
from pathlib import Path
from typing import Any, NamedTuple

import pytest

import qvjson
from record_corpus import Corpus, Generator
from support import build_file, sanitized

MAPS = 12 if sanitized else 48
LINES = 30


class Run(NamedTuple):
    out: bytes
    findings: list[dict[str, Any]]
    status: int


def generator(seed: int) -> Generator:
    def texts(stem: str) -> list[str]:
        return [text for _, text, _ in qvjson.kinds[stem]._names]

    statuses = [m for m in (qvjson.status_message(c) for c in range(0, 40)) if m]
    return Generator(seed, sorted(qvjson.kinds), texts, statuses)


def map_text(fields: list[tuple[str, str]]) -> str:
    """The map file of the pairs, a PATH given twice kept as it is."""
    return "{" + ", ".join(f"{json.dumps(p)}: {json.dumps(k)}" for p, k in fields) + "}"


def options_of(r: random.Random, mode: str) -> list[str]:
    options = []
    if mode == "encode" and r.random() < 0.4:
        options += ["--precision", str(r.randint(0, 7))]
    if r.random() < 0.3:
        options.append("--require")
    if mode != "validate" and r.random() < 0.3:
        options.append("--strict")
    return options


def driver(mode: str, map_file: Path, options: list[str], data: bytes) -> Run:
    run = subprocess.run([build_file("QVJSON_RECORD_DRIVER"), mode, str(map_file), *options],
                         input=data, capture_output=True)  # fmt: skip
    findings = [json.loads(line) for line in run.stderr.splitlines()]
    return Run(run.stdout, findings, run.returncode)


def tool(mode: str, map_file: Path, options: list[str], data: bytes) -> subprocess.CompletedProcess[bytes]:
    command = ["record", "--" + mode] if mode != "validate" else ["validate", "--json"]
    return subprocess.run([build_file("QVJSON_TOOL"), *command, "--map", str(map_file), *options],
                          input=data, capture_output=True)  # fmt: skip


def as_message(finding: dict[str, Any]) -> str:
    """The finding as record writes it on standard error."""
    where = f"qvjson: -:{finding['line']}: "
    if "pointer" in finding:
        where += finding["pointer"] + ": "
    return where + ("warning: " if finding["warning"] else "") + finding["message"]


def as_json(finding: dict[str, Any]) -> dict[str, Any]:
    """The finding as validate --json writes it."""
    shown: dict[str, Any] = {"file": "-", "line": finding["line"]}
    if "pointer" in finding:
        shown["path"] = finding["pointer"]
        if "value" in finding:
            shown["value"] = json.loads(finding["value"])
    shown["category"] = finding["category"]
    if "written" in finding:
        shown["written"] = json.loads(finding["written"])
    shown["message"] = finding["message"]
    return shown


def as_python(finding: dict[str, Any]) -> qvjson.Finding:
    warning = finding["warning"]
    return qvjson.Finding(
        finding.get("pointer", ""), ("warning: " if warning else "") + finding["message"],
        finding["category"], finding.get("value"), finding.get("written"), warning,
    )  # fmt: skip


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
    return a == b or (a != a and b != b)


def no_duplicates(pairs: list[tuple[str, Any]]) -> dict[str, Any]:
    keys = [key for key, _ in pairs]
    if len(set(keys)) != len(keys):
        raise ValueError("a name twice")
    return dict(pairs)


def parsed(line: bytes) -> dict[str, Any] | None:
    """The record as json.loads reads it, where it is one with no name twice."""
    try:
        record = json.loads(line, object_pairs_hook=no_duplicates)
    except ValueError:
        return None
    return record if isinstance(record, dict) else None


def python_spelling(value: str | None) -> bool:
    """Whether a value's JSON text is the one a dict's value gives."""
    if value is None:
        return True
    python = qvjson._records._json_text(json.loads(value))
    return python is not None and json.loads(python) == json.loads(value) and (
        python == value or value.startswith('"')
    )


def check_dict_door(
    corpus: Corpus, fields: qvjson.FieldMap, mode: str, options: list[str], reference: Run
) -> None:
    precision = int(options[options.index("--precision") + 1]) if "--precision" in options else None
    require, strict = "--require" in options, "--strict" in options
    lines_out = reference.out.split(b"\n")
    for number, line in enumerate(corpus.lines, 1):
        record = parsed(line)
        found = [f for f in reference.findings if f["line"] == number]
        if record is None or any("pointer" not in f or f["category"] == "duplicate" for f in found):
            continue
        before = json.dumps(record)
        if mode == "encode":
            got = qvjson.encode_record(record, fields, precision=precision, require=require, strict=strict)
        else:
            got = qvjson.decode_record(record, fields, require=require, strict=strict)
        assert json.dumps(record) == before, "the record given changed"
        expected = json.loads(lines_out[number - 1])
        assert same(got.record, expected), (line, got.record, expected)
        mine = got.findings + got.warnings
        theirs = [as_python(f) for f in found]
        key = lambda f: (f.path, f.warning, f.message)  # noqa: E731
        mine.sort(key=key)
        theirs.sort(key=key)
        assert [f.path for f in mine] == [f.path for f in theirs], (line, mine, theirs)
        for a, b in zip(mine, theirs):
            if a.category == "not-json":
                continue  # a real beyond a double: no Python value has its text
            assert a.category == b.category, (line, a, b)
            if python_spelling(b.value):
                assert (a.message, a.written) == (b.message, b.written), (line, a, b)


@pytest.mark.parametrize("seed", range(MAPS))
def test_the_doors_agree(seed: int, tmp_path: Path) -> None:
    corpus = generator(seed).corpus(LINES)
    map_file = tmp_path / "map.json"
    map_file.write_text(map_text(corpus.fields))
    data = b"".join(line + b"\n" for line in corpus.lines)
    r = random.Random(seed)

    refused = None
    try:
        loaded = qvjson.FieldMap.load(map_file)
    except qvjson.Error as error:
        refused = str(error)
    if refused is not None:
        # The map is refused by every door, in the library's words.
        run = subprocess.run([build_file("QVJSON_RECORD_DRIVER"), "validate", str(map_file)],
                             input=b"", capture_output=True)  # fmt: skip
        message = run.stderr.decode().strip()
        assert run.returncode == 2 and refused.endswith(message), (refused, message)
        tool_run = tool("encode", map_file, [], b"")
        assert tool_run.returncode == 2 and message in tool_run.stderr.decode()
        # The same words from the pairs as from the map's text.
        with pytest.raises(qvjson.Error, match=re.escape(message)):
            qvjson.FieldMap(corpus.fields)
        return
    assert loaded.items() == qvjson.FieldMap(corpus.fields).items()

    for mode in ("encode", "decode", "validate"):
        options = options_of(r, mode)
        reference = driver(mode, map_file, options, data)
        assert reference.status in (0, 1), reference
        run = tool(mode, map_file, options, data)
        # The tool reports at the end each PATH that matched nothing in any
        # line, a rule of the run that the doors of one record do not have:
        # it is set apart here, and fails the run.
        if mode == "validate":
            shown = [json.loads(line) for line in run.stdout.splitlines()]
            assert shown and "summary" in shown[-1], run.stdout  # the run's summary, last
            shown = shown[:-1]
            unmatched = [f for f in shown if f.get("category") == "unmatched"]
            shown = [f for f in shown if f.get("category") != "unmatched"]
            assert shown == [as_json(f) for f in reference.findings]
        else:
            assert run.stdout == reference.out
            messages = [m for m in run.stderr.decode().splitlines() if not m.startswith("qvjson: --map ")]
            assert messages and messages[-1].startswith("qvjson: record: "), messages  # the summary
            messages = messages[:-1]
            unmatched = [m for m in messages if ": matched no member in any record (" in m]
            messages = [m for m in messages if m not in unmatched]
            assert messages == [as_message(f) for f in reference.findings]
        expected = max(reference.status, 1) if unmatched else reference.status
        assert run.returncode == expected, (mode, options, run.stderr)

        # Python's text door, on bytes and on the same lines as str.
        precision = int(options[options.index("--precision") + 1]) if "--precision" in options else None
        require, strict = "--require" in options, "--strict" in options
        if mode == "validate":
            got = [f for found in qvjson.validate_lines(corpus.lines, loaded, require=require) for f in found]
            assert got == [as_python(f) for f in reference.findings]
            continue
        if mode == "encode":
            results = list(qvjson.encode_lines(
                corpus.lines, loaded, precision=precision, require=require, strict=strict))  # fmt: skip
        else:
            results = list(qvjson.decode_lines(corpus.lines, loaded, require=require, strict=strict))
        assert b"".join(result.text + b"\n" for result in results) == reference.out  # type: ignore[operator]
        got = [f for result in results for f in result.findings + result.warnings]
        expected = [as_python(f) for f in reference.findings]
        assert sorted(got) == sorted(expected)
        for line, result in zip(corpus.lines, results):
            try:
                text = line.decode()
            except UnicodeDecodeError:
                continue
            convert = qvjson.encode_text if mode == "encode" else qvjson.decode_text
            kwargs: dict[str, Any] = {"precision": precision} if mode == "encode" else {}
            again = convert(text + "\n", loaded, require=require, strict=strict, **kwargs)
            assert again.text == result.text.decode() + "\n"  # type: ignore[union-attr]
            assert again.findings == result.findings and again.warnings == result.warnings

        check_dict_door(corpus, qvjson.FieldMap(corpus.fields), mode, options, reference)
