# SPDX-License-Identifier: MIT
# The compiled part of qvjson, for type checkers; mypy's stubtest holds it
# to the module.
from typing import Any, Callable, Iterable, Iterator, Sequence, SupportsIndex, TypeVar, final

_K = TypeVar("_K", bound=Kind)

__version__: str
class Kind:
    def __new__(cls: type[_K], stem: str) -> _K: ...
    @property
    def stem(self) -> str: ...
    @property
    def fallback(self) -> int: ...
    @property
    def _names(self) -> tuple[tuple[int, str, bool], ...]: ...
    def text(self, code: SupportsIndex, /) -> str: ...
    def code(self, text: str, /) -> int: ...
    def parse(self, text: str, /) -> int | None: ...

def format_time(
    seconds: SupportsIndex | float,
    microseconds: SupportsIndex = ...,
    precision: SupportsIndex | None = ...,
) -> str: ...
def parse_time(text: str, /) -> tuple[int, int] | None: ...
def time_range() -> tuple[int, int]: ...
def status_message(code: SupportsIndex, /) -> str | None: ...
def library_version() -> str: ...
def stems() -> tuple[str, ...]: ...

# The library's record engine: a compiled field map and its constants.
_SOURCE_MAP: int
_SOURCE_FIELD: int
_SOURCE_PAIR: int
_FIELD_REQUIRE: int
_FIELD_OPTIONAL: int
_ENCODE: int
_DECODE: int
_VALIDATE: int
_REQUIRE: int
_STRICT: int
_PRECISION: int
_RESPELL: int

# A finding: (category, warning, pointer, value, written, message).
_Row = tuple[str, bool, str | None, str | None, str | None, str]

@final
class _RecordMap:
    def __new__(
        cls, sources: Sequence[tuple[int, str | bytes, str | bytes | None, int]]
    ) -> _RecordMap: ...
    def entries(self) -> tuple[tuple[str, str, int, int, str | None, tuple[str, ...]], ...]: ...
    # The text is of the line's type, None where validating.
    def record(
        self, line: str | bytes, mode: int, flags: int, precision: int, /
    ) -> tuple[Any, list[_Row] | tuple[()]]: ...
    def lines(
        self,
        lines: Iterable[str | bytes],
        mode: int,
        flags: int,
        precision: int,
        result_type: type[tuple[Any, ...]] | None,
        on_findings: Callable[[Any, list[_Row]], Any],
        fallback: Callable[[Any], Any],
        /,
    ) -> Iterator[Any]: ...
    def value(
        self, entry: int, mode: int, flags: int, precision: int, pointer: str, text: str | None, /
    ) -> tuple[str | None, list[_Row] | tuple[()]]: ...
