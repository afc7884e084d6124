# SPDX-License-Identifier: MIT
"""status_message with a catalogue of the tests' own (catalogue.c, preloaded
by CTest, its path in QVJSON_CATALOGUE): a message that is not UTF-8 gives
None, as the library gives no text; one that is, its text, cut where the
library cuts it, to whole characters within 1023 bytes."""

from __future__ import annotations

import ctypes

import pytest

import qvjson
from support import build_file

catalogue = ctypes.CDLL(build_file("QVJSON_CATALOGUE"))
catalogue.qvtest_set_message.argtypes = [ctypes.c_char_p]
kept: list[bytes] = []  # the message must live while the catalogue gives it


def message_of(message: bytes) -> str | None:
    kept.append(message)
    catalogue.qvtest_set_message(message)
    return qvjson.status_message(1)


@pytest.mark.parametrize(
    "message, expected",
    [
        (b"the storage unit is full", "the storage unit is full"),
        ("d\u00e9j\u00e0 vu \u2013 \U0001f4be".encode(), "d\u00e9j\u00e0 vu \u2013 \U0001f4be"),
        (b"\xff is not UTF-8", None),
        (b"a lone \xed\xa0\x80 surrogate", None),
        (b"x" * 2000, "x" * 1023),
        (b"x" * 1022 + "\u00e9".encode() + b"tail", "x" * 1022),
        (b"x" * 1021 + "\u00e9".encode() + b"tail", "x" * 1021 + "\u00e9"),
        (b"x" * 1020 + "\U0001f4be".encode(), "x" * 1020),
        (b"x" * 1100 + b"\xff", "x" * 1023),
    ],
)
def test_messages_of_the_catalogue(message: bytes, expected: str | None) -> None:
    assert message_of(message) == expected
    assert qvjson.status_message(2) == "UnknownValue 2"
