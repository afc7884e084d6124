# SPDX-License-Identifier: MIT
"""Every function under allocation failure: with one allocation of the
interpreter's, or of jansson's (the library's JSON values), made to fail in
turn, each call gives its usual answer or raises MemoryError, never a
SystemError of an error return without an exception, never another answer;
and the next call, with memory again, gives the usual answer (no kept
answer of a failed call).

The call is made straight from a frame whose frame object already exists:
Python 3.11 makes a frame object only when an exception passes through the
frame, and drops the exception where that allocation fails, which would
turn any function's error into a SystemError (operator.index("x") too)."""

from __future__ import annotations

import ctypes
import ctypes.util
import datetime
import sys
from typing import Any, Callable, Iterator

import pytest

import qvjson
from qvjson import _qvjson

testcapi = pytest.importorskip("_testcapi")

def kind(method: str) -> Callable[[], Callable[..., object]]:
    """A method of a kind made for the call, whose memo is its own."""
    return lambda: getattr(qvjson.Kind("job_state"), method)


def same(function: Callable[..., object]) -> Callable[[], Callable[..., object]]:
    return lambda: function


WHEN = datetime.datetime(2013, 6, 1, 12, tzinfo=datetime.timezone.utc)
# Each function on its paths: an answer the kind keeps, one the library
# makes (of an argument of its own at each allocation that fails, so that
# no kept answer hides the library's), an error raised; and which of the
# interpreter's and jansson's allocators the call takes memory from.
CALLS: list[tuple[str, Callable[[], Callable[..., object]], Callable[[int], tuple[Any, ...]], str]] = [
    ("text kept", kind("text"), lambda n: (1,), ""),
    ("text made", kind("text"), lambda n: (4242 + n,), "python jansson"),
    ("text outside int", kind("text"), lambda n: (2**40,), "python"),
    ("code", kind("code"), lambda n: (f"Nonsense {n}",), "jansson"),
    ("code long", kind("code"), lambda n: ("Nonsense " * 20 + str(n),), "jansson"),
    ("parse", kind("parse"), lambda n: (f"UnknownValue {77 + n}",), "jansson"),
    ("parse of an int", kind("parse"), lambda n: (5,), "python"),
    ("Kind", same(qvjson.Kind), lambda n: ("job_type",), "python jansson"),
    ("Kind unknown", same(qvjson.Kind), lambda n: ("job_typ",), "python"),
    ("format_time", same(qvjson.format_time), lambda n: (1370088000, 250000, 3), "python jansson"),
    ("format_time float", same(qvjson.format_time), lambda n: (1370088000.25,), "python jansson"),
    ("format_time outside", same(qvjson.format_time), lambda n: (2**62,), "python"),
    ("parse_time", same(qvjson.parse_time), lambda n: ("2013-06-01 12:00:00.25 UTC",),
     "python jansson"),
    ("status_message", same(qvjson.status_message), lambda n: (3,), "python jansson"),
    ("time_range", same(qvjson.time_range), lambda n: (), "python"),
    ("stems", same(_qvjson.stems), lambda n: (), "python"),
    ("to_datetime", same(qvjson.to_datetime), lambda n: (1370088000, 5), "python"),
    ("format_datetime", same(qvjson.format_datetime), lambda n: (WHEN,), "python jansson"),
]  # fmt: skip
SWEEP = 120  # allocations, from the first, each made to fail in turn


def shown(value: object) -> object:
    """A value as it compares: a Kind by its stem and names."""
    if isinstance(value, qvjson.Kind):
        return ("Kind", value.stem, dict(value.names))
    return value


def outcome(call: Callable[..., object], args: tuple[Any, ...]) -> object:
    try:
        return ("value", shown(call(*args)))
    except Exception as error:  # noqa: BLE001 - the outcome is compared
        return ("error", type(error), str(error))


class Jansson:
    """jansson's allocator replaced, while fail(n) holds, by one that fails
    its n-th allocation; both take their memory from the C library's."""

    def __init__(self) -> None:
        libc = ctypes.CDLL(None)
        self.malloc = libc.malloc
        self.malloc.restype, self.malloc.argtypes = ctypes.c_void_p, [ctypes.c_size_t]
        self.free = libc.free
        self.free.argtypes = [ctypes.c_void_p]
        name = ctypes.util.find_library("jansson") or "libjansson.so.4"
        self.jansson = ctypes.CDLL(name)
        self.left = 0  # allocations up to the one that fails
        kinds = (ctypes.CFUNCTYPE(ctypes.c_void_p, ctypes.c_size_t),
                 ctypes.CFUNCTYPE(None, ctypes.c_void_p))  # fmt: skip
        self.callbacks = (kinds[0](self.allocate), kinds[1](self.release))
        self.saved = (ctypes.c_void_p(), ctypes.c_void_p())
        self.jansson.json_get_alloc_funcs(ctypes.byref(self.saved[0]), ctypes.byref(self.saved[1]))

    def allocate(self, size: int) -> int | None:
        self.left -= 1
        return None if self.left == 0 else self.malloc(size)

    def release(self, pointer: int | None) -> None:
        self.free(pointer)

    def fail(self, n: int) -> None:
        self.left = n + 1
        self.jansson.json_set_alloc_funcs(*self.callbacks)

    def heal(self) -> None:
        self.jansson.json_set_alloc_funcs(*self.saved)


@pytest.fixture(scope="module")
def jansson() -> Iterator[Jansson]:
    replaced = Jansson()
    yield replaced
    replaced.heal()


def under_failure(fail: Callable[[], None], heal: Callable[[], None],
                  call: Callable[..., object], args: tuple[Any, ...]) -> object:  # fmt: skip
    sys._getframe()  # this frame's object, made now
    fail()
    try:
        result: tuple[str, object] = ("value", call(*args))
    except BaseException as error:  # noqa: BLE001 - checked below
        result = ("raised", error)
    heal()
    return result


@pytest.mark.parametrize("make, args, allocates", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
@pytest.mark.parametrize("allocator", ["python", "jansson"])
def test_allocation_failure(
    jansson: Jansson, allocator: str, make: Callable[[], Callable[..., object]],
    args: Callable[[int], tuple[Any, ...]], allocates: str,
) -> None:  # fmt: skip
    reference, call = make(), make()
    ran_out = False
    for n in range(SWEEP):
        usual = outcome(reference, args(n))
        if allocator == "python":
            got = under_failure(lambda: testcapi.set_nomemory(n, n + 1), testcapi.remove_mem_hooks,
                                call, args(n))  # fmt: skip
        else:
            got = under_failure(lambda: jansson.fail(n), jansson.heal, call, args(n))
        if got[0] == "raised":
            error = got[1]
            assert not isinstance(error, SystemError), (n, error)
            ran_out |= isinstance(error, MemoryError)
            # The interpreter may lose an error's message for want of
            # memory, never its type.
            if not isinstance(error, MemoryError):
                assert usual[0] == "error" and type(error) is usual[1], (n, error)
        else:
            assert ("value", shown(got[1])) == usual, n
        assert outcome(call, args(n)) == usual, n
    # The sweep reached the allocations of the call.
    assert ran_out == (allocator in allocates.split())
