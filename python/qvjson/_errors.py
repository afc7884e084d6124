# SPDX-License-Identifier: MIT
"""The package's one exception base."""

from __future__ import annotations

__all__ = ["Error"]


class Error(ValueError):
    """A value the package does not take: a field map that is not one, a
    line that is not one.  A ValueError, so that callers that catch
    ValueError keep working; arguments of the wrong type raise TypeError,
    files that cannot be read OSError."""
