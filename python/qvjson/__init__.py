# SPDX-License-Identifier: MIT
"""The backup suite's coded values and times, as libqvjson writes and reads them.

Every answer comes from the C library that is loaded, so the rules are its
own: the names and unknown-value forms of each kind, the lenient timestamp
reader, the cut fraction, the fallbacks.

Kinds.  ``kinds`` maps each stem of the library's registry to its Kind, which
is also an attribute of the module (``job_state``), with its IntEnum beside it
(``JobState``)::

    >>> import qvjson
    >>> qvjson.job_state.text(1), qvjson.job_state.text(42)
    ('Active', 'UnknownValue 42')
    >>> qvjson.job_state.code("Nonsense"), qvjson.job_state.parse("Nonsense")
    (-1, None)
    >>> qvjson.job_state.member(1), qvjson.JobState.Active.text
    (<JobState.Active: 1>, 'Active')

Times are integers: seconds since 1970-01-01 00:00:00 UTC and microseconds::

    >>> qvjson.format_time(1370088000, 250000, precision=3)
    '2013-06-01 12:00:00.250 UTC'
    >>> qvjson.parse_time("2013-06-01 12:00:00.25 UTC")
    (1370088000, 250000)

``format_datetime``, ``parse_datetime``, ``to_datetime`` and
``from_datetime`` do the same with timezone-aware datetimes, by integer
arithmetic.  ``status_message`` gives a status code's message.

Records: ``encode_record`` and ``decode_record`` convert the members of a
parsed record that a FieldMap names, as ``qvjson record`` does, with the
same map and map file::

    >>> fields = qvjson.FieldMap({"state": "job_state", "/times/start": "time"})
    >>> qvjson.encode_record({"state": 1, "times": {"start": 1370088000.25}}, fields).record
    {'state': 'Active', 'times': {'start': '2013-06-01 12:00:00.25 UTC'}}

Errors: TypeError for an argument of the wrong type; qvjson.Error, a
ValueError, for a value outside what a function takes; None where a function
says it returns None.
"""

from __future__ import annotations

import sys as _sys

# The compiled module is built for the stable ABI of this Python on, and an
# older one would fail to load it with an undefined symbol; checked against
# cmake/python-minimum by the tests.
_PYTHON_MINIMUM = (3, 10)
if _sys.version_info < _PYTHON_MINIMUM:
    raise ImportError(
        "qvjson needs Python %d.%d or later; this is Python %d.%d"
        % (_PYTHON_MINIMUM + tuple(_sys.version_info[:2]))
    )

import datetime as _datetime  # noqa: E402
import operator as _operator  # noqa: E402
import typing as _typing  # noqa: E402

from . import _kinds, _qvjson  # noqa: E402
from ._errors import Error  # noqa: E402
from ._kind import Kind, KindEnum, Name, enum_class_name, member_name
from ._kinds import *  # noqa: F401,F403  (the kinds and their enums)
from ._kinds import kinds
from ._qvjson import format_time, library_version, parse_time, status_message, time_range
from ._errors import Error
from ._records import (
    Converted,
    ConvertedText,
    FieldMap,
    Finding,
    decode_lines,
    decode_record,
    decode_text,
    encode_lines,
    encode_record,
    encode_text,
    validate_lines,
    validate_text,
)

__version__: str = _qvjson.__version__
"""The version of the package, that of the libqvjson headers it was built
with; library_version() is that of the library loaded."""

__all__ = [
    "Converted",
    "ConvertedText",
    "Error",
    "FieldMap",
    "Finding",
    "Kind",
    "KindEnum",
    "Name",
    "decode_lines",
    "decode_record",
    "decode_text",
    "encode_lines",
    "encode_record",
    "encode_text",
    "enum_class_name",
    "format_datetime",
    "format_time",
    "from_datetime",
    "library_version",
    "member_name",
    "parse_datetime",
    "parse_time",
    "status_message",
    "time_range",
    "to_datetime",
    "validate_lines",
    "validate_text",
]
if _typing.TYPE_CHECKING:
    # The kinds and their enums, for type checkers, which do not follow the
    # line below; mypy's stubtest holds this list to the registry's.
    __all__ += [
        "kinds",
        "policy_type", "schedule_type", "job_type", "job_subtype", "job_datamovement",
        "job_transport", "host_type", "machine_type", "job_state", "job_operation",
        "retry_reason",
        "PolicyType", "ScheduleType", "JobType", "JobSubtype", "JobDatamovement",
        "JobTransport", "HostType", "MachineType", "JobState", "JobOperation", "RetryReason",
    ]  # fmt: skip
else:
    __all__ += _kinds.__all__  # kinds, each kind and its enum

# ---- Datetimes: aware ones only, converted by integer arithmetic.

UTC = _datetime.timezone.utc
_EPOCH = _datetime.datetime(1970, 1, 1, tzinfo=UTC)
_SECOND = _datetime.timedelta(seconds=1)
# The seconds of datetime's first and last second, years 1 and 9999.
_DATETIME_FIRST = (_datetime.datetime.min.replace(tzinfo=UTC) - _EPOCH) // _SECOND
_DATETIME_LAST = (_datetime.datetime.max.replace(tzinfo=UTC) - _EPOCH) // _SECOND


def to_datetime(seconds: int, microseconds: int = 0) -> _datetime.datetime:
    """The time, seconds since 1970-01-01 00:00:00 UTC and microseconds after
    them, as a datetime in UTC (tzinfo datetime.timezone.utc).  TypeError for
    arguments that are not ints; qvjson.Error for microseconds outside 0 to
    999999 and for a time outside datetime's years 1 to 9999."""
    seconds = _operator.index(seconds)
    microseconds = _operator.index(microseconds)
    if not 0 <= microseconds <= 999999:
        raise Error(f"{microseconds} microseconds lie outside 0 to 999999")
    if not _DATETIME_FIRST <= seconds <= _DATETIME_LAST:
        raise Error(
            f"{seconds} seconds lie outside the years 1 to 9999 that a datetime holds "
            f"({_DATETIME_FIRST} to {_DATETIME_LAST})"
        )
    return _EPOCH + _datetime.timedelta(seconds=seconds, microseconds=microseconds)


def from_datetime(when: _datetime.datetime) -> tuple[int, int]:
    """The seconds since 1970-01-01 00:00:00 UTC and the microseconds of a
    timezone-aware datetime, of any zone, taken at its UTC offset.
    TypeError for what is not a datetime, qvjson.Error for a naive one, whose
    zone nothing says."""
    if not isinstance(when, _datetime.datetime):
        raise TypeError(f"expected a datetime, not {type(when).__name__}")
    if when.utcoffset() is None:
        raise Error(
            f"{when!r} is naive: give it a zone, such as tzinfo=datetime.timezone.utc"
        )
    since = when - _EPOCH
    return since.days * 86400 + since.seconds, since.microseconds


def format_datetime(when: _datetime.datetime, precision: int | None = 6) -> str:
    """The timestamp text of a timezone-aware datetime, as format_time writes
    it, precision None included.  TypeError for what is not a datetime,
    qvjson.Error for a naive one."""
    seconds, microseconds = from_datetime(when)
    return format_time(seconds, microseconds, precision)


def parse_datetime(text: str) -> _datetime.datetime | None:
    """The time of a timestamp text as parse_time reads it, as a datetime in
    UTC; None for a text that does not read.  qvjson.Error for a time that
    reads but lies outside datetime's years 1 to 9999 (the reader takes the
    years -999 to 9999).  TypeError for what is not a str."""
    time = parse_time(text)
    return None if time is None else to_datetime(*time)
