# SPDX-License-Identifier: MIT
"""A small program of a Python user of qvjson, typed as such a program is:
mypy --strict checks it against the package's annotations and stubs, and
the tests run it.  It reads job records, reports them and writes one back."""

from __future__ import annotations

import datetime
import sys

import qvjson


def state_of(record: dict[str, object]) -> qvjson.JobState | int | None:
    text = record.get("job_state")
    if not isinstance(text, str):
        return None
    code = qvjson.job_state.parse(text)
    return None if code is None else qvjson.job_state.member(code)


def started(record: dict[str, object]) -> datetime.datetime | None:
    text = record.get("start_time")
    return qvjson.parse_datetime(text) if isinstance(text, str) else None


def report(record: dict[str, object]) -> str:
    state = state_of(record)
    when = started(record)
    shown = "no state" if state is None else qvjson.job_state.text(state)
    if isinstance(state, qvjson.JobState) and state is qvjson.JobState.Active:
        shown += " (running)"
    return f"{shown}, since {when.isoformat() if when else 'an unknown time'}"


def main() -> int:
    records: list[dict[str, object]] = [
        {"job_state": "Active", "start_time": "2013-06-01 12:00:00.250 UTC"},
        {"job_state": "UnknownValue 42", "start_time": "2013-6-1 12:0:0 UTC"},
        {"job_state": "Nonsense"},
    ]
    lines = [report(record) for record in records]
    written = {
        "job_type": qvjson.job_type.text(qvjson.JobType.Backup),
        "job_state": qvjson.kinds["job_state"].text(1),
        "start_time": qvjson.format_datetime(
            datetime.datetime(2013, 6, 1, 12, 0, 0, 250000, tzinfo=datetime.timezone.utc), 3
        ),
    }
    seconds, micro = qvjson.from_datetime(datetime.datetime.now(datetime.timezone.utc))
    stamp: str = qvjson.format_time(seconds, micro)
    message: str | None = qvjson.status_message(0)
    expected = [
        "Active (running), since 2013-06-01T12:00:00.250000+00:00",
        "UnknownValue 42, since 2013-06-01T12:00:00+00:00",
        "no state, since an unknown time",
    ]
    print("\n".join(lines))
    print(written)
    ok = (
        lines == expected
        and written["start_time"] == "2013-06-01 12:00:00.250 UTC"
        and qvjson.parse_time(stamp) == (seconds, micro)
        and message is not None
    )
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
