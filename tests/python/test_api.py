# SPDX-License-Identifier: MIT
"""The rest of the interface: what each function raises or returns for
arguments it does not take, the status messages against the tool, the
versions, the help that help(qvjson) shows, and what pickles."""

from __future__ import annotations

import doctest
import importlib.metadata
import pathlib
import pickle
import pydoc
import re
import subprocess
import sys
from typing import Any, Callable

import pytest

import qvjson
from support import INT_MAX, INT_MIN, CoProcess, build_file, time_t_holds


class Index:
    """An int of another type, as numpy's are: it has __index__."""

    def __init__(self, value: int) -> None:
        self.value = value

    def __index__(self) -> int:
        return self.value


state = qvjson.job_state
TYPE = TypeError
# Every value the package refuses raises its one base, a ValueError.
VALUE = qvjson.Error
# (call, what it gives, or the exception it raises)
CASES: list[tuple[str, Callable[[], object], object]] = [
    ("text(float)", lambda: state.text(1.0), TYPE),
    ("text(str)", lambda: state.text("1"), TYPE),
    ("text(None)", lambda: state.text(None), TYPE),  # type: ignore[arg-type]
    ("text(above int)", lambda: state.text(INT_MAX + 1), VALUE),
    ("text(below int)", lambda: state.text(INT_MIN - 1), VALUE),
    ("text(huge)", lambda: state.text(2**200), VALUE),
    ("text(bool)", lambda: state.text(True), "Active"),
    ("text(__index__)", lambda: state.text(Index(3)), "Done"),
    ("text(member of another kind)", lambda: state.text(qvjson.JobType.Archive), "Active"),
    ("parse(int)", lambda: state.parse(1), TYPE),  # type: ignore[arg-type]
    ("parse(bytes)", lambda: state.parse(b"Active"), TYPE),  # type: ignore[arg-type]
    ("parse(None)", lambda: state.parse(None), TYPE),  # type: ignore[arg-type]
    ("parse(empty)", lambda: state.parse(""), None),
    ("code(bytes)", lambda: state.code(b"Active"), TYPE),  # type: ignore[arg-type]
    ("code(empty)", lambda: state.code(""), -1),
    ("retry_reason.code(empty)", lambda: qvjson.retry_reason.code(""), 0),
    ("member(str)", lambda: state.member("1"), TYPE),  # type: ignore[arg-type]
    ("member(unnamed)", lambda: state.member(99), 99),
    ("Kind(unknown)", lambda: qvjson.Kind("job_stat"), VALUE),
    ("Kind(int)", lambda: qvjson.Kind(1), TYPE),  # type: ignore[arg-type]
    ("format_time(str)", lambda: qvjson.format_time("0"), TYPE),  # type: ignore[arg-type]
    ("format_time(float)", lambda: qvjson.format_time(0.25), "1970-01-01 00:00:00.250000 UTC"),
    ("format_time(float, micro)", lambda: qvjson.format_time(0.25, 0), TYPE),
    ("format_time(float below 0)", lambda: qvjson.format_time(-0.25, precision=None),
     "1969-12-31 23:59:59.75 UTC"),
    ("format_time(float, nearest us)", lambda: qvjson.format_time(1370088000.2500004, precision=None),
     "2013-06-01 12:00:00.25 UTC"),
    ("format_time(float, up to 1 s)", lambda: qvjson.format_time(-1e-7, precision=None),
     "1970-01-01 00:00:00 UTC"),
    # A 32-bit time_t does not hold 2^40 s: the writer refuses it.
    ("format_time(whole float beyond 2^33)", lambda: qvjson.format_time(2.0**40, precision=0),
     "36812-02-20 00:36:16 UTC" if time_t_holds(2**40) else VALUE),
    ("format_time(fraction beyond 2^33)", lambda: qvjson.format_time(2.0**33 + 0.5), VALUE),
    ("format_time(nan)", lambda: qvjson.format_time(float("nan")), VALUE),
    ("format_time(inf)", lambda: qvjson.format_time(float("-inf")), VALUE),
    ("format_time(float above)", lambda: qvjson.format_time(1e300), VALUE),
    ("format_time(precision str)", lambda: qvjson.format_time(0, 0, "3"), TYPE),  # type: ignore[arg-type]
    ("format_time(precision float)", lambda: qvjson.format_time(0, 0, 1.0), TYPE),  # type: ignore[arg-type]
    ("format_time(precision bool)", lambda: qvjson.format_time(0, 0, True), TYPE),
    ("format_time(precision None)", lambda: qvjson.format_time(0, 250000, None),
     "1970-01-01 00:00:00.25 UTC"),
    ("format_time(precision None, whole)", lambda: qvjson.format_time(0, precision=None),
     "1970-01-01 00:00:00 UTC"),
    ("format_datetime(precision bool)",
     lambda: qvjson.format_datetime(qvjson.to_datetime(0), True), TYPE),
    ("format_datetime(precision None)",
     lambda: qvjson.format_datetime(qvjson.to_datetime(0, 120000), None),
     "1970-01-01 00:00:00.12 UTC"),
    ("format_time(micro float)", lambda: qvjson.format_time(0, 0.5), TYPE),  # type: ignore[arg-type]
    ("format_time(micro -1)", lambda: qvjson.format_time(0, -1), VALUE),
    ("format_time(micro 10**6)", lambda: qvjson.format_time(0, 10**6), VALUE),
    ("format_time(micro huge)", lambda: qvjson.format_time(0, 2**70), VALUE),
    ("format_time(precision -1)", lambda: qvjson.format_time(0, 0, -1), VALUE),
    ("format_time(precision -huge)", lambda: qvjson.format_time(0, 0, -(2**70)), VALUE),
    ("format_time(seconds above)", lambda: qvjson.format_time(2**63), VALUE),
    ("format_time(seconds below)", lambda: qvjson.format_time(-(2**63) - 1), VALUE),
    ("format_time(keywords)", lambda: qvjson.format_time(seconds=1, precision=0),
     "1970-01-01 00:00:01 UTC"),
    ("format_time(__index__)", lambda: qvjson.format_time(Index(0), Index(5), Index(6)),
     "1970-01-01 00:00:00.000005 UTC"),
    ("format_time(unknown keyword)", lambda: qvjson.format_time(0, digits=3), TYPE),  # type: ignore[call-arg]
    ("format_time(four arguments)", lambda: qvjson.format_time(0, 0, 0, 0), TYPE),  # type: ignore[call-arg]
    ("format_time()", lambda: qvjson.format_time(), TYPE),  # type: ignore[call-arg]
    ("parse_time(bytes)", lambda: qvjson.parse_time(b"x"), TYPE),  # type: ignore[arg-type]
    ("parse_time(None)", lambda: qvjson.parse_time(None), TYPE),  # type: ignore[arg-type]
    ("parse_time(empty)", lambda: qvjson.parse_time(""), None),
    ("status_message(float)", lambda: qvjson.status_message(0.0), TYPE),  # type: ignore[arg-type]
    ("status_message(above int)", lambda: qvjson.status_message(2**40), VALUE),
    ("status_message(-1)", lambda: qvjson.status_message(-1), "UnknownValue -1"),
]  # fmt: skip


@pytest.mark.parametrize("call, expected", [case[1:] for case in CASES], ids=[c[0] for c in CASES])
def test_arguments(call: Callable[[], object], expected: object) -> None:
    if isinstance(expected, type) and issubclass(expected, Exception):
        with pytest.raises(expected):
            call()
    else:
        assert call() == expected


# (call, exception, what its message says to do)
MESSAGES: list[tuple[Callable[[], object], type[Exception], str]] = [
    (lambda: qvjson.format_time(0, 0, "3"), TYPE, r"precision is an int, .* or None .*, not str"),  # type: ignore[arg-type]
    (lambda: qvjson.format_time(0, 0, True), TYPE, r"precision is an int, .*, not bool"),
    (lambda: qvjson.format_time(0, 0.5), TYPE, r"microseconds are an int, not float"),  # type: ignore[arg-type]
    (lambda: qvjson.format_time(b"0"), TYPE, r"seconds are an int, or a float, not bytes"),  # type: ignore[arg-type]
    (lambda: qvjson.format_time(0.5, 0), TYPE, r"give microseconds only with seconds as an int"),
    (lambda: qvjson.format_time(2.0**34 + 1.5), VALUE, r"give seconds and microseconds as ints"),
    (lambda: state.text(2**40), VALUE, r"the code lies outside int"),
    (lambda: qvjson.Kind("job_stat"), VALUE, r"no kind 'job_stat': the kinds are qvjson.kinds"),
]  # fmt: skip


@pytest.mark.parametrize("call, error, words", MESSAGES)
def test_errors_say_what_to_do(call: Callable[[], object], error: type[Exception], words: str) -> None:
    with pytest.raises(error, match=words):
        call()


def test_the_one_exception_base() -> None:
    assert issubclass(qvjson.Error, ValueError) and "Error" in qvjson.__all__
    assert f"{qvjson.Error.__module__}.{qvjson.Error.__qualname__}" == "qvjson.Error"
    try:
        qvjson.format_time(0, -1)
    except qvjson.Error as error:
        copy = pickle.loads(pickle.dumps(error))
        assert type(copy) is qvjson.Error and copy.args == error.args


@pytest.mark.parametrize("code", [INT_MIN, -5, -1, 0, 1, 13, 14, 15, 99, INT_MAX])
def test_status_messages_are_the_tools(tool: Callable[..., CoProcess], code: int) -> None:
    assert qvjson.status_message(code) == tool("status").ask(str(code))


def test_versions() -> None:
    # The build's package and library are of one version, which the tool
    # reports as the loaded library's.
    assert re.fullmatch(r"\d+\.\d+\.\d+", qvjson.__version__)
    assert qvjson.library_version() == qvjson.__version__
    # The distribution's metadata beside the package is of that version.
    assert importlib.metadata.version("qvjson") == qvjson.__version__
    assert importlib.metadata.distribution("qvjson").locate_file("qvjson/__init__.py").samefile(
        qvjson.__file__
    )
    shown = subprocess.run(
        [build_file("QVJSON_TOOL"), "--version"], check=True, capture_output=True, text=True
    ).stdout
    assert qvjson.library_version() in shown


def test_an_older_python_is_told_at_import() -> None:
    # The minimum the package checks is the one the build takes.
    minimum = pathlib.Path(build_file("QVJSON_TEST_DATA"), "..", "..", "cmake", "python-minimum")
    first = next(line for line in minimum.read_text().splitlines() if line[:1].isdigit())
    assert ".".join(map(str, qvjson._PYTHON_MINIMUM)) == first.strip()
    older = (qvjson._PYTHON_MINIMUM[0], qvjson._PYTHON_MINIMUM[1] - 1, 7, "final", 0)
    run = subprocess.run(
        [sys.executable, "-c",
         f"import sys; sys.version_info = {older!r}\n"
         "try:\n    import qvjson\nexcept ImportError as error:\n"
         "    print(error, '_qvjson' in str(sys.modules))"],
        capture_output=True, text=True, check=True,
    )  # fmt: skip
    assert run.stdout == f"qvjson needs Python {first.strip()} or later; this is Python {older[0]}.{older[1]} False\n"


def test_the_help_shows_the_docstrings() -> None:
    shown = pydoc.render_doc(qvjson, renderer=pydoc.plaintext)
    for text in [
        "The backup suite's coded values and times",
        "format_time(seconds, microseconds=0, precision=6)",
        "parse_time(text, /)",
        "status_message(code, /)",
        "library_version()",
        "class Kind(",
        "text(self, code, /)",
        "The code the library reads from text",
        "parse_datetime(text: 'str')",
        "member_name(text: 'str')",
    ]:
        assert text in shown, text


def test_the_module_docstring_runs() -> None:
    assert doctest.testmod(qvjson, optionflags=doctest.ELLIPSIS).failed == 0


def test_a_kind_made_again_is_the_same_kind() -> None:
    again: qvjson.Kind[Any] = qvjson.Kind("job_state")
    assert again.enum is qvjson.JobState and again.member(1) is qvjson.JobState.Active
    assert again.names == state.names and again.text(5) == state.text(5)


def test_kinds_and_members_pickle() -> None:
    for kind in qvjson.kinds.values():
        copy: Any = pickle.loads(pickle.dumps(kind))
        assert copy.stem == kind.stem and copy.names == kind.names
        for member in kind.enum:
            assert pickle.loads(pickle.dumps(member)) is member


def test_names_are_read_only() -> None:
    with pytest.raises(TypeError):
        state.names[1] = qvjson.Name(1, "x", False)  # type: ignore[index]
    with pytest.raises(AttributeError):
        qvjson.JobState.Active.text = "x"  # type: ignore[misc]
    with pytest.raises(TypeError):
        qvjson.kinds["x"] = state  # type: ignore[index]
    assert repr(state) == "<qvjson kind job_state>"
    assert state.names[-4] == qvjson.Name(-4, "Deleted", True)
    assert state.names[0] == qvjson.Name(0, "Queued", False)
