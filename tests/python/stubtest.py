# SPDX-License-Identifier: MIT
"""Runs mypy's stubtest over the whole package qvjson: the stubs of the
compiled module and of the kinds, and the package's own annotations, held to
what it is at run time.

Allowed, and only that: the names a module of the package imports from
typing (Mapping, NamedTuple, IO...), which mypy 1.0's stubtest takes for
the module's own and compares with typing's internals.  The list is made
from the package as imported, so that it follows the imports; an entry
that stubtest finds right (Any, TypeVar) is no error either.

    python3 stubtest.py    (with the package and its stubs on the paths)
"""

from __future__ import annotations

import importlib
import os
import pkgutil
import re
import subprocess
import sys
import tempfile
import types
import typing

import qvjson


def typing_names() -> list[str]:
    entries = []
    for info in pkgutil.iter_modules(qvjson.__path__, "qvjson."):
        module = importlib.import_module(info.name)
        for name, value in vars(module).items():
            if (
                getattr(typing, name, None) is value
                and not name.startswith("__")
                and not isinstance(value, (bool, types.ModuleType))
            ):
                entries.append(re.escape(f"{info.name}.{name}") + r"(\..*)?")
    return entries


def main() -> int:
    with tempfile.TemporaryDirectory() as work:
        allowlist = os.path.join(work, "allowlist")
        with open(allowlist, "w", encoding="utf-8") as out:
            out.write("\n".join(typing_names()) + "\n")
        return subprocess.call(
            [sys.executable, "-m", "mypy.stubtest", "qvjson", "--allowlist", allowlist,
             "--ignore-unused-allowlist"]
        )  # fmt: skip


if __name__ == "__main__":
    sys.exit(main())
