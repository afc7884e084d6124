# SPDX-License-Identifier: MIT
"""The README's Dask recipe (examples/dask_records.py) on a cluster of two
worker processes of this machine gives what the tool gives for each file:
record's output, byte for byte, and its messages; validate --json's
findings as data.  The files are the doors' generated corpus, cut into
several files of one directory, and one file of what a file may hold at its
edges (a byte-order mark, CRLF, bytes that are not UTF-8, a last line
without its line feed, long lines and values)."""

from __future__ import annotations

import contextlib
import io
import json
import random
import os
import subprocess
import sys
from collections import defaultdict
from decimal import Decimal
from pathlib import Path
from typing import Any, Callable, Iterator

import pytest

import qvjson
from support import build_file, missing, require
from test_doors import generator, map_text, options_of

require("dask.bag", "python3-dask")
require("distributed", "python3-distributed")
from distributed import Client, LocalCluster  # noqa: E402

examples = os.environ.get("QVJSON_EXAMPLES")
if not examples:
    missing("QVJSON_EXAMPLES is not set: run the tests through ctest")
sys.path.insert(0, examples)  # before the workers start: they take this path
import dask_records  # noqa: E402

SEEDS = range(8)
FILES = 3  # of each corpus

EDGES = (
    b"\xef\xbb\xbf" + b'{"job_state": 1, "start": 1370088000.25}\r\n'
    b'{"start": 1370088000.1234567, "job_state": "x"}\n'  # a warning before a finding
    b'{"s": "\xff", "job_state": 1}\n'
    b"not JSON\n"
    b"\n"
    b"  \t\n"
    b'{"jobs": [{"state": 2}, {"state": "Done"}, {}], "job_state": null}\n'
    b'{"pad": "' + b"x" * 200000 + b'", "job_state": 2}\n'
    b'{"job_state": "' + b"y" * 70000 + b'"}\n'  # a named value too long to hold
    b'{"job_state": 3, "start": "2013-02-30 00:00:00 UTC"}'
)
EDGES_MAP = {"start": "time", "job_state": "job_state!", "/jobs/*/state": "job_state"}


@pytest.fixture(scope="module")
def client(tmp_path_factory: pytest.TempPathFactory) -> Iterator[Client]:
    place = tmp_path_factory.mktemp("workers")
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                      local_directory=str(place), timeout=60) as cluster:  # fmt: skip
        with Client(cluster, timeout=60) as connected:
            # The workers import the package of the build tree, as this
            # process does, not one installed on the system.
            where = connected.run(lambda: __import__("qvjson").__file__)
            assert len(where) == 2
            assert set(where.values()) == {qvjson.__file__}
            yield connected


def tool(*args: str | Path) -> subprocess.CompletedProcess[bytes]:
    return subprocess.run([build_file("QVJSON_TOOL"), *map(str, args)], capture_output=True, timeout=60)


def files_of(folder: Path, lines: list[bytes]) -> list[Path]:
    """The lines cut into FILES files of the folder, and a file that is not
    JSON Lines beside them, which the recipe leaves alone."""
    folder.mkdir()
    (folder / "notes.txt").write_bytes(b"not JSON Lines\n")
    cut = -(-len(lines) // FILES)
    paths = []
    for number in range(FILES):
        path = folder / f"part-{number}.jsonl"
        path.write_bytes(b"".join(line + b"\n" for line in lines[number * cut : (number + 1) * cut]))
        paths.append(path)
    return paths


def message_lines(findings: list[dict[str, Any]]) -> dict[tuple[str, int], tuple[list[str], list[str]]]:
    """record's messages of each line, as it writes them on standard error;
    the warnings apart, since a line's findings and warnings come apart."""
    lines: dict[tuple[str, int], tuple[list[str], list[str]]] = defaultdict(lambda: ([], []))
    for f in findings:
        text = f"qvjson: {f['file']}:{f['line']}: " + (f"{f['path']}: " if "path" in f else "") + f["message"]
        lines[f["file"], f["line"]][f["message"].startswith("warning: ")].append(text)
    return lines


def per_line(found: list[dict[str, Any]]) -> list[dict[str, Any]]:
    """validate --json's findings of lines: without its summary and the PATHs
    that matched nothing in a run, which the tool reports at the end of one
    run and the recipe, record by record, does not."""
    return [f for f in found if "summary" not in f and f.get("category") != "unmatched"]


def tool_message_lines(err: bytes, map_file: Path) -> dict[tuple[str, int], tuple[list[str], list[str]]]:
    """record's messages of each line; those of the map, before them, are
    the map's warnings."""
    texts = err.decode("utf-8").splitlines()
    warnings = [f'qvjson: --map "{map_file}": warning: {w}' for w in qvjson.FieldMap.load(map_file).warnings]
    assert texts[: len(warnings)] == warnings
    lines: dict[tuple[str, int], tuple[list[str], list[str]]] = defaultdict(lambda: ([], []))
    for text in texts[len(warnings) :]:
        place = text.split(": ", 2)
        file, _, line = place[1].rpartition(":")
        if text.startswith("qvjson: record: ") or not line.isdigit():
            continue  # the run's summary, a PATH that matched nothing in the run
        lines[file, int(line)][place[2].startswith("warning: ") or ": warning: " in place[2]].append(text)
    return lines


def as_data(finding: dict[str, Any]) -> dict[str, Any]:
    """A finding of the recipe as validate --json's object reads."""
    read = dict(finding)
    for key in ("value", "written"):
        if key in read:
            read[key] = json.loads(read[key], parse_float=Decimal)
    return read


def keywords(options: list[str]) -> dict[str, Any]:
    """The recipe's keywords of the tool's options."""
    given: dict[str, Any] = {"require": "--require" in options}
    if "--strict" in options:
        given["strict"] = True
    if "--precision" in options:
        given["precision"] = int(options[options.index("--precision") + 1])
    return given


def check_directory(client: Client, folder: Path, paths: list[Path], map_file: Path, tmp_path: Path,
                    choose: Callable[[str], list[str]]) -> None:  # fmt: skip
    for mode in ("encode", "decode"):
        options = choose(mode)
        out_dir = tmp_path / f"out-{mode}"
        out_dir.mkdir()
        found = dask_records.convert(str(map_file), str(folder), str(out_dir), decode=mode == "decode",
                                     **keywords(options))  # fmt: skip
        assert sorted(os.listdir(out_dir)) == [p.name for p in paths]  # no file left half written
        expected: list[dict[str, Any]] = []
        for path in paths:
            run = tool("record", f"--{mode}", *options, "--map", map_file, path)
            assert run.returncode in (0, 1), run.stderr
            assert (out_dir / path.name).read_bytes() == run.stdout, (mode, options, path)
            assert message_lines([f for f in found if f["file"] == str(path)]) == tool_message_lines(run.stderr, map_file)
            expected += [f for f in found if f["file"] == str(path)]
        assert found == expected  # in the order of the files

    options = choose("validate")
    found = dask_records.validate(str(map_file), str(folder), **keywords(options))
    expected = []
    for path in paths:
        run = tool("validate", "--json", *options, "--map", map_file, path)
        assert run.returncode in (0, 1), run.stderr
        expected += per_line([json.loads(line, parse_float=Decimal) for line in run.stdout.splitlines()])
    assert [as_data(f) for f in found] == expected


@pytest.mark.parametrize("seed", SEEDS)
def test_the_recipe_gives_what_the_tool_gives(seed: int, client: Client, tmp_path: Path) -> None:
    corpus = generator(seed).corpus(60)
    map_file = tmp_path / "map.json"
    map_file.write_text(map_text(corpus.fields))
    folder = tmp_path / "in"
    paths = files_of(folder, corpus.lines)
    refused = tool("validate", "--map", map_file, paths[0])
    if refused.returncode == 2:
        # A map the tool refuses is refused before anything is sent.
        with pytest.raises(qvjson.Error):
            dask_records.validate(str(map_file), str(folder))
        return
    r = random.Random(seed)
    check_directory(client, folder, paths, map_file, tmp_path, lambda mode: options_of(r, mode))


def test_the_edges_of_a_file(client: Client, tmp_path: Path) -> None:
    map_file = tmp_path / "map.json"
    map_file.write_text(json.dumps(EDGES_MAP))
    folder = tmp_path / "in"
    folder.mkdir()
    (folder / "edges.jsonl").write_bytes(EDGES)
    (folder / "empty.jsonl").write_bytes(b"")
    paths = [folder / "edges.jsonl", folder / "empty.jsonl"]
    chosen = {"encode": ["--strict", "--precision", "3"], "decode": ["--require"], "validate": ["--require"]}
    check_directory(client, folder, paths, map_file, tmp_path, chosen.__getitem__)

    # Never over the input.
    with pytest.raises(ValueError, match="would replace the input"):
        dask_records.convert(str(map_file), str(folder), str(folder))
    assert (folder / "edges.jsonl").read_bytes() == EDGES

    # The command line, on this cluster: validate --json's lines, its exit status.
    run = tool("validate", "--json", "--map", map_file, *paths)
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        status = dask_records.main(["validate", str(map_file), str(folder), client.scheduler.address])
    assert status == run.returncode == 1
    got = [as_data(json.loads(line)) for line in out.getvalue().splitlines()]
    assert got == per_line([json.loads(line, parse_float=Decimal) for line in run.stdout.splitlines()])
