# SPDX-License-Identifier: MIT
"""Every kind of the library's registry, with its enum, made when the
package is imported: a kind the library adds appears here without a change.
The build writes _kinds.pyi, which names them for type checkers."""

from __future__ import annotations

from types import MappingProxyType
from typing import Any, Mapping

from . import _qvjson
from ._kind import Kind

kinds: Mapping[str, Kind[Any]] = MappingProxyType({stem: Kind(stem) for stem in _qvjson.stems()})

globals().update(kinds)
globals().update({kind.enum.__name__: kind.enum for kind in kinds.values()})
__all__ = ["kinds", *kinds, *(kind.enum.__name__ for kind in kinds.values())]
