# SPDX-License-Identifier: MIT
"""Helpers of the binding's tests: the files of the build they check against,
the oracles' modules, and the tool as a long-lived co-process, the oracle of
the differential tests.

CTest passes the build's files in the environment: QVJSON_TOOL (the built
qvjson), QVJSON_SCHEMA (the shipped JSON Schema), QVJSON_TEST_DATA
(tests/data); QVJSON_SANITIZED is set where the build is instrumented.
"""

from __future__ import annotations

import json
import os
import subprocess
from types import ModuleType
from typing import Any, NoReturn

import pytest

INT_MIN = -(2**31)
INT_MAX = 2**31 - 1


def time_t_holds(seconds: int) -> bool:
    """Whether this build's time_t holds seconds: where it has 32 bits (i386,
    and armhf unless built for 64) a time past 2038-01-19 03:14:07 UTC or
    before 1901-12-13 20:45:52 UTC does not, and its text is refused."""
    import qvjson

    wide = qvjson.time_range()[1] > INT_MAX
    return wide or INT_MIN <= seconds <= INT_MAX


def build_file(variable: str) -> str:
    """A file of the build that CTest names; the test is skipped without it,
    and fails where CI is set, where every check must run."""
    path = os.environ.get(variable)
    if not path:
        missing(f"{variable} is not set: run the tests through ctest")
    return path


def missing(why: str) -> NoReturn:
    if os.environ.get("CI"):
        pytest.fail(f"not run although CI is set: {why}")
    pytest.skip(why, allow_module_level=True)


def require(module: str, package: str) -> ModuleType:
    """An oracle's module, or the test skipped (failed under CI) without it."""
    try:
        return __import__(module)
    except ImportError:
        missing(f"python3 has no {module} (install {package})")


sanitized = bool(os.environ.get("QVJSON_SANITIZED"))


class CoProcess:
    """The tool as one long-lived co-process: `qvjson --json --line-buffered
    ARGS...` reading its values from standard input.  Each question is one
    line, and the answer is the one JSON line the tool writes for it before
    it reads the next, so question and answer stay in step."""

    def __init__(self, tool: str, *args: str) -> None:
        self.args = args
        self.process = subprocess.Popen(
            [tool, "--json", "--line-buffered", *args],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
        )

    def ask(self, line: str) -> Any:
        assert "\n" not in line
        assert self.process.stdin is not None and self.process.stdout is not None
        self.process.stdin.write(line.encode("utf-8") + b"\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline()
        if not answer:
            raise RuntimeError(f"qvjson {' '.join(self.args)} ended on {line!r}")
        return json.loads(answer)

    def close(self) -> None:
        assert self.process.stdin is not None and self.process.stdout is not None
        self.process.stdin.close()
        self.process.stdout.close()
        self.process.wait()


def literal(text: str) -> str:
    """text as the JSON string literal the tool reads: one line of ASCII."""
    return json.dumps(text, ensure_ascii=True)
