# SPDX-License-Identifier: MIT
"""The fixed hypothesis profile of the binding's tests, and the tool's
co-processes as a fixture (support.py has the helpers)."""

from __future__ import annotations

from typing import Callable, Iterator

import pytest
from hypothesis import HealthCheck, settings

from support import CoProcess, build_file, sanitized

# The same examples on every run: derandomized, no deadline, no database;
# fewer under the sanitizers, which run each ten times slower.
settings.register_profile(
    "qvjson",
    derandomize=True,
    deadline=None,
    database=None,
    max_examples=60 if sanitized else 300,
    suppress_health_check=[HealthCheck.too_slow],
)
settings.load_profile("qvjson")


@pytest.fixture(scope="session")
def tool() -> Iterator[Callable[..., CoProcess]]:
    """tool(ARGS...): the co-process of those arguments, started once."""
    path = build_file("QVJSON_TOOL")
    started: dict[tuple[str, ...], CoProcess] = {}

    def get(*args: str) -> CoProcess:
        if args not in started:
            started[args] = CoProcess(path, *args)
        return started[args]

    yield get
    for process in started.values():
        process.close()
