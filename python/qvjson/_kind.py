# SPDX-License-Identifier: MIT
"""The kinds of coded value: each kind's converters, names and enum."""

from __future__ import annotations

import enum
import keyword
import operator
import re
from types import MappingProxyType
from typing import Any, Generic, Mapping, NamedTuple, TypeVar

from . import _qvjson
from ._errors import Error

__all__ = ["Kind", "KindEnum", "Name", "enum_class_name", "member_name"]


class Name(NamedTuple):
    """A name of a kind: its code, its text, and whether it is one of the
    kind's reserved codes, outside its table."""

    code: int
    text: str
    reserved: bool


class KindEnum(enum.IntEnum):
    """The base of every kind's enum.  A member's value is its code and its
    ``text`` the name exactly as the library writes it; ``str()`` and
    ``format()`` give the code, as for every IntEnum."""

    @property
    def text(self) -> str:
        """The name exactly as the library writes it."""
        text: str = self.__dict__["text"]
        return text


_not_in_identifiers = re.compile(r"[^0-9A-Za-z_]+")
# What a member's name must not hide: the attributes of every member.
_taken = frozenset(dir(KindEnum)) | {"name", "value", "text"}


def member_name(text: str) -> str:
    """The name of the enum member of a name's text: each run of characters
    other than ASCII letters, digits and the underscore becomes one
    underscore, and underscores at either end are dropped (an enum does not
    take such names as members); then an underscore goes before a leading
    digit, and one after a Python keyword or a name that would hide an
    attribute of the members (``real``, ``name``, ``text``).  The case is
    kept: ``"Full Backup"`` is ``Full_Backup``, ``"HP-UX 700"``
    ``HP_UX_700``, ``"MPE/iX"`` ``MPE_iX``."""
    name = _not_in_identifiers.sub("_", text).strip("_")
    if name[:1].isdigit():
        name = "_" + name
    if keyword.iskeyword(name) or name in _taken:
        name += "_"
    return name


def enum_class_name(stem: str) -> str:
    """The name of a kind's enum: its stem in CamelCase (``JobState``)."""
    return "".join(part.capitalize() for part in stem.split("_"))


E = TypeVar("E", bound=KindEnum)


# Each kind's enum, made once, so that every Kind of a stem has the same one.
_enums: dict[str, type[KindEnum]] = {}


def _enum_of(stem: str, names: Mapping[int, Name]) -> type[KindEnum]:
    made = _enums.get(stem)
    if made is None:
        made = _enums[stem] = _make_enum(stem, names)
    return made


def _make_enum(stem: str, names: Mapping[int, Name]) -> type[KindEnum]:
    members: dict[str, Name] = {}
    for name in names.values():
        member = member_name(name.text)
        if not member:
            raise Error(f"{stem}: the name {name.text!r} gives no member name")
        if member in members:
            raise Error(
                f"{stem}: the names {members[member].text!r} and {name.text!r} both give "
                f"the member name {member}"
            )
        members[member] = name
    cls = enum_class_name(stem)
    # The functional API, which the type stubs do not give subclasses.
    functional: Any = KindEnum
    made: type[KindEnum] = functional(
        cls,
        [(member, name.code) for member, name in members.items()],
        module=__name__.rpartition(".")[0],
        qualname=cls,
    )
    made.__doc__ = (
        f"The named codes of {stem}: each member's value is its code, its text "
        "the library's name for it."
    )
    for member, name in members.items():
        made[member].__dict__["text"] = name.text
    return made


class Kind(_qvjson.Kind, Generic[E]):
    """A kind of coded value of the library's registry, named by its stem.

    ``text(code)`` gives the library's text of a code, ``code(text)`` the
    code it reads from a text (the fallback where it knows none),
    ``parse(text)`` the code or None; see their own help.  ``names`` maps
    each named code to its Name, reserved codes included, in order of code;
    ``enum`` is the kind's IntEnum, and ``member(code)`` the member of a
    code, or the code itself where it has no name.  The kinds are made once,
    as ``qvjson.kinds`` and the module's attributes (``qvjson.job_state``).
    """

    __slots__ = ("names", "enum")
    names: Mapping[int, Name]
    enum: type[E]

    def __init__(self, stem: str) -> None:
        super().__init__()
        self.names = MappingProxyType(
            {code: Name(code, text, reserved) for code, text, reserved in self._names}
        )
        self.enum = _enum_of(self.stem, self.names)  # type: ignore[assignment]

    def member(self, code: int) -> E | int:
        """The enum member of code, or code itself where the kind has no
        name for it.  TypeError for what is not an int."""
        code = operator.index(code)
        try:
            return self.enum(code)
        except ValueError:
            return code

    def __repr__(self) -> str:
        return f"<qvjson kind {self.stem}>"

    def __reduce__(self) -> tuple[type[Kind[E]], tuple[str]]:
        return (type(self), (self.stem,))
