# SPDX-License-Identifier: MIT
"""The package's one exception base."""

from __future__ import annotations

__all__ = ["Error"]


class Error(ValueError):
    """A value the package does not take: a time without a timestamp text, a
    code outside C's int, an unknown kind, a field map or record member it
    refuses.  A ValueError, so that ``except ValueError`` catches it too; an
    argument of the wrong type is a TypeError, a missing file an OSError."""

    __module__ = "qvjson"
