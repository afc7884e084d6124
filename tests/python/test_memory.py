# SPDX-License-Identifier: MIT
"""Reference counts and memory: a million calls of each function, on each of
its paths (a kept answer, the library's own, a failure, an error raised),
hold the process's memory flat and the reference counts of the objects the
binding keeps and hands out as they were.

The criteria are generous and deterministic: a leak of the smallest JSON
value or Python object a call makes (32 bytes or more) grows the resident
memory by 30 MiB or more over a million calls, against the 8 MiB allowed;
a reference kept or dropped a call moves a count by a million, against the
thousand allowed.  Not under AddressSanitizer, whose quarantine holds freed
memory back on purpose; it finds leaks and misuse of its own there."""

from __future__ import annotations

import datetime
import gc
import itertools
import os
import sys
from typing import Callable

import pytest

import qvjson
from support import sanitized

CALLS = 1_000_000
ALLOWED_GROWTH = 8 << 20
ALLOWED_COUNT_CHANGE = 1000

pytestmark = pytest.mark.skipif(
    sanitized, reason="AddressSanitizer keeps freed memory in quarantine; it checks leaks itself"
)

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident() -> int:
    with open("/proc/self/statm", encoding="ascii") as f:
        return int(f.read().split()[1]) * PAGE


def raises(call: Callable[[], object], error: type[Exception]) -> Callable[[], object]:
    def calling() -> object:
        try:
            call()
        except error:
            return None
        raise AssertionError("no error")

    return calling


state = qvjson.job_state
when = datetime.datetime(2013, 6, 1, 12, tzinfo=datetime.timezone.utc)
fields = qvjson.FieldMap({"type": "job_type", "state": "job_state", "/t/start": "time",
                          "status": "status"})  # fmt: skip
record = {"type": 0, "state": 1, "t": {"start": 1370088000.25}, "status": 0, "id": 7}
texts = {"type": "Backup", "state": "Active", "t": {"start": "2013-06-01 12:00:00.25 UTC"}}
wrong = {"type": "x", "state": 2**40, "t": {"start": 1e300}, "status": None}
# More codes and texts than a kind keeps answers for, so that each call asks
# the library.
new_codes = itertools.cycle(range(1000, 3000))
new_texts = itertools.cycle([f"UnknownValue {code}" for code in range(1000, 3000)] +
                            [f"Nonsense {code}" for code in range(2000)])  # fmt: skip
CALLS_OF: dict[str, Callable[[], object]] = {
    "text of a name": lambda: state.text(1),
    "text of an unknown-value form": lambda: state.text(99),
    "text(float)": raises(lambda: state.text(1.5), TypeError),
    "text above int": raises(lambda: state.text(2**40), ValueError),
    "text of codes each new": lambda: state.text(next(new_codes)),
    "parse of texts each new": lambda: state.parse(next(new_texts)),
    "code of a name": lambda: state.code("Active"),
    "code of an unknown-value form": lambda: state.code("UnknownValue 77"),
    "code of nonsense": lambda: state.code("Nonsense"),
    "code of a lone surrogate": lambda: state.code("\udc80"),
    "parse of a name": lambda: state.parse("Done"),
    "parse of an unknown-value form": lambda: state.parse("UnknownValue 4294967297"),
    "parse of nonsense": lambda: state.parse("Nonsense \u00e9"),
    "parse(bytes)": raises(lambda: state.parse(b"Done"), TypeError),  # type: ignore[arg-type]
    "member": lambda: state.member(99),
    "format_time": lambda: qvjson.format_time(1370088000, 250000, 3),
    "format_time out of range": raises(lambda: qvjson.format_time(2**62), ValueError),
    "format_time(str)": raises(lambda: qvjson.format_time("0"), TypeError),  # type: ignore[arg-type]
    "parse_time": lambda: qvjson.parse_time("2013-06-01 12:00:00.250 UTC"),
    "parse_time of nonsense": lambda: qvjson.parse_time("2013-06-01T12:00:00 UTC"),
    "format_datetime": lambda: qvjson.format_datetime(when),
    "parse_datetime": lambda: qvjson.parse_datetime("2013-06-01 12:00:00.250 UTC"),
    "status_message": lambda: qvjson.status_message(3),
    "status_message without a message": lambda: qvjson.status_message(-7),
    "encode_record": lambda: qvjson.encode_record(record, fields),
    "decode_record": lambda: qvjson.decode_record(texts, fields),
    "encode_record with findings": lambda: qvjson.encode_record(wrong, fields, require=True),
    "library_version": qvjson.library_version,
    "time_range": qvjson.time_range,
}


@pytest.mark.parametrize("call", CALLS_OF.values(), ids=CALLS_OF.keys())
def test_a_million_calls_hold_memory_flat(call: Callable[[], object]) -> None:
    kept = [state.text(1), state.code("Active"), state.fallback, state.names, None, True, False]
    for _ in range(10_000):
        call()
    gc.collect()
    counts = [sys.getrefcount(obj) for obj in kept]
    before = resident()
    for _ in range(CALLS):
        call()
    gc.collect()
    growth = resident() - before
    changes = [sys.getrefcount(obj) - count for obj, count in zip(kept, counts)]
    assert growth < ALLOWED_GROWTH, f"{growth} bytes more after {CALLS} calls"
    assert all(abs(change) < ALLOWED_COUNT_CHANGE for change in changes), changes
