# SPDX-License-Identifier: MIT
"""Writes qvjson/_kinds.pyi, the type checkers' view of the kinds that the
package makes at import: each kind as Kind[<its enum>] and each enum with
its members, from the built package itself, so that the stub follows the
library's registry and names.

    python3 write_kinds_stub.py BUILD/python OUTPUT

The package is imported from BUILD/python, ahead of the source tree beside
this script.
"""

import importlib
import os
import sys


def stub(qvjson) -> str:
    lines = [
        "# SPDX-License-Identifier: MIT",
        "# Written by the build from the library's registry (write_kinds_stub.py).",
        "from typing import Any, Mapping",
        "",
        "from ._kind import Kind, KindEnum",
        "",
        "kinds: Mapping[str, Kind[Any]]",
        "",
    ]
    names = ["kinds"]
    for kind in qvjson.kinds.values():
        enum = kind.enum
        lines.append(f"class {enum.__name__}(KindEnum):")
        lines.extend(f"    {member.name} = {member.value}" for member in enum)
        if len(enum) == 0:
            lines.append("    pass")
        lines.append("")
        lines.append(f"{kind.stem}: Kind[{enum.__name__}]")
        lines.append("")
        names += [kind.stem, enum.__name__]
    lines.append("__all__ = [")
    lines.extend(f"    {name!r}," for name in names)
    lines.append("]")
    return "\n".join(lines) + "\n"


def main() -> None:
    sys.path.insert(0, sys.argv[1])
    output = sys.argv[2]
    with open(output + ".new", "w", encoding="utf-8") as out:
        out.write(stub(importlib.import_module("qvjson")))
    os.replace(output + ".new", output)


if __name__ == "__main__":
    main()
