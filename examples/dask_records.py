# SPDX-License-Identifier: MIT
"""Converts or validates a directory of JSON Lines files on a Dask cluster,
one partition per file, with the same output and findings as qvjson record
and qvjson validate give for each file.

    python3 dask_records.py (encode|decode|validate) MAPFILE IN_DIR [OUT_DIR] [SCHEDULER]

writes each IN_DIR/NAME.jsonl converted to OUT_DIR/NAME.jsonl and the
findings to standard output, one JSON object a line, with the members of
validate --json's (the value and the written text as JSON texts; a line's
warnings after its findings); exit status 1 when a member or a line did not
convert or is not valid.  Without SCHEDULER (tcp://HOST:PORT) it starts a
cluster of worker processes on this machine.  The workers need the qvjson
package, IN_DIR and OUT_DIR; the map file is read here and sent to them."""
from __future__ import annotations

import contextlib
import io
import json
import os
import sys
from typing import Any, Iterator

import dask.bag
import qvjson
from distributed import Client, LocalCluster

BOM = b"\xef\xbb\xbf"


def _lines(path: str) -> Iterator[bytes]:
    # Bytes, split at line feeds only, so that every byte reaches the
    # engine as the tool reads it; a byte-order mark opening the file is
    # skipped, as the tool skips it.
    with open(path, "rb") as file:
        first = True
        for line in file:
            yield line[len(BOM):] if first and line.startswith(BOM) else line
            first = False


def _finding(path: str, number: int, finding: qvjson.Finding) -> dict[str, Any]:
    # The members of validate --json's object, the value and the written
    # text kept as JSON texts, spelt as the line and the writers spell them.
    found = {"file": path, "line": number, "path": finding.path, "value": finding.value,
             "category": finding.category, "message": finding.message, "written": finding.written}
    return {key: value for key, value in found.items() if value not in (None, "")}


def _convert_file(
    paths: list[str], map_text: str, out_dir: str, decode: bool, options: dict[str, Any]
) -> list[dict[str, Any]]:
    fields = qvjson.FieldMap.load(io.StringIO(map_text))
    convert = qvjson.decode_lines if decode else qvjson.encode_lines
    found = []
    for path in paths:
        target = os.path.join(out_dir, os.path.basename(path))
        with open(target + ".part", "wb") as out:
            for number, line in enumerate(convert(_lines(path), fields, **options), 1):
                text = bytes(line.text)
                # The tool ends every line it writes with a line feed.
                out.write(text if text.endswith(b"\n") else text + b"\n")
                found += [_finding(path, number, f) for f in line.findings + line.warnings]
        os.replace(target + ".part", target)  # whole or not at all
    return found


def _validate_file(paths: list[str], map_text: str, require: bool) -> list[dict[str, Any]]:
    fields = qvjson.FieldMap.load(io.StringIO(map_text))
    found = []
    for path in paths:
        for number, findings in enumerate(qvjson.validate_lines(_lines(path), fields, require=require), 1):
            found += [_finding(path, number, f) for f in findings]
    return found


def _map(map_file: str) -> str:
    # The map is compiled here first, so that a map the tool refuses raises
    # qvjson.Error before anything is sent.
    with open(map_file, encoding="utf-8") as file:
        map_text = file.read()
    qvjson.FieldMap.load(io.StringIO(map_text))
    return map_text


def _files(in_dir: str) -> list[str]:
    return sorted(os.path.join(in_dir, n) for n in os.listdir(in_dir) if n.endswith(".jsonl"))


def convert(
    map_file: str, in_dir: str, out_dir: str, *, decode: bool = False, **options: Any
) -> list[dict[str, Any]]:
    """Converts each IN_DIR/*.jsonl into OUT_DIR on the current Dask client,
    with the options of encode_lines or decode_lines (precision, require,
    strict: record's); the findings in the order of the files and lines."""
    map_text = _map(map_file)
    if os.path.exists(out_dir) and os.path.samefile(in_dir, out_dir):
        raise ValueError(f"{out_dir}: the output would replace the input")
    files = _files(in_dir)
    bag = dask.bag.from_sequence(files, npartitions=max(len(files), 1))
    return list(bag.map_partitions(_convert_file, map_text, out_dir, decode, options).compute())


def validate(map_file: str, in_dir: str, *, require: bool = False) -> list[dict[str, Any]]:
    """The findings of each IN_DIR/*.jsonl, as validate --json gives them."""
    map_text = _map(map_file)
    files = _files(in_dir)
    bag = dask.bag.from_sequence(files, npartitions=max(len(files), 1))
    return list(bag.map_partitions(_validate_file, map_text, require).compute())


def main(argv: list[str]) -> int:
    command, map_file, in_dir, *rest = argv
    scheduler = rest.pop() if rest and rest[-1].startswith("tcp://") else None
    for warning in qvjson.FieldMap.load(map_file).warnings:
        print(f"{map_file}: warning: {warning}", file=sys.stderr)
    cluster = contextlib.nullcontext(scheduler) if scheduler else LocalCluster(dashboard_address=None)
    with cluster as address, Client(address):
        if command == "validate":
            found = validate(map_file, in_dir)
        else:
            found = convert(map_file, in_dir, rest[0], decode=command == "decode")
    for finding in found:
        print(json.dumps(finding, ensure_ascii=False, separators=(",", ":")))
    return 1 if any(not f["message"].startswith("warning: ") for f in found) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
