# SPDX-License-Identifier: MIT
"""The writer of the reference's pages: the C interface follows the header
and the version script, a new section of the header included, and refuses
the two when they disagree; the README's Markdown comes out as
reStructuredText that Sphinx takes without a warning."""

from __future__ import annotations

import importlib
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = (ROOT / "src/common/libqvjson/qvjson.h").read_text()
MAP = (ROOT / "src/common/libqvjson/qvjson.map").read_text()


def load(name: str):
    """A module of doc/, imported from there."""
    sys.path.insert(0, str(ROOT / "doc"))
    try:
        return importlib.import_module(name)
    finally:
        sys.path.pop(0)


ws = load("write_sources")
check_html = load("check_html")


def entries(rst: str) -> list[tuple[str, str, str | None]]:
    """(directive, name, versionadded) of each top-level entry of a page."""
    found = []
    blocks = re.split(r"\n(?=\.\. c:)", rst)
    for block in blocks:
        match = re.match(r"\.\. (c:\w+):: (.*)", block)
        if match is None:
            continue
        names = re.findall(r"\(\s*\*\s*(\w+)\s*\)", match.group(2)) or re.findall(r"(\w+)\s*(?:\(|\[|$)", match.group(2))
        version = re.search(r"\n   \.\. versionadded:: (\S+)", block)
        found.append((match.group(1), names[0] if names else "", version.group(1) if version else None))
    return found


def test_every_exported_name_has_one_entry_with_its_node():
    release_of = ws.read_version_script(MAP)
    shown = [(name, version) for directive, name, version in entries(ws.c_api(HEADER, MAP))
             if directive in ("c:function", "c:var")]
    assert sorted(name for name, _ in shown) == sorted(release_of)
    for name, version in shown:
        assert version == release_of[name], name


def test_sections_follow_the_header_in_its_order():
    titles = re.findall(r"^ \* ([A-Z][^\n]*?)[.:]?$", HEADER, re.M)
    section_titles = [title for title in titles if re.search(r"^/\* -{20,}\n \* " + re.escape(title), HEADER, re.M)]
    page = ws.c_api(HEADER, MAP)
    headings = re.findall(r"^(.+)\n-+$", page, re.M)
    assert headings[0] == "Types and macros"
    assert len(headings) == len(section_titles) + 1
    assert headings.index("Plain enumerations") < headings.index("Times")


# A family that a later release adds, with what such a section may hold: an
# opaque type, an enum, a pointer to a function, a macro, declarations over
# several lines.
SAMPLES_SECTION = """
/* ------------------------------------------------------------------------
 * Samples (since 1.4, QVJSON_1.4).
 *
 * qvjson_samples_new(paths, kinds, count) compiles a field map; the one
 * object the library allocates, freed with qvjson_samples_free():
 *
 *     qvjson_samples *map = qvjson_samples_new(paths, kinds, 2, NULL);
 * ------------------------------------------------------------------------ */

/* A compiled field map. */
typedef struct qvjson_samples qvjson_samples;

/* What a member of the map is. */
typedef enum qvjson_sample_kind {
    QVJSON_SAMPLE_CODE = 0, /* a kind's code */
    QVJSON_SAMPLE_TIME      /* a time */
} qvjson_sample_kind;

/* Called with each finding. */
typedef void (*qvjson_sample_fn)(void *context, const char *path, const char *message);

#define QVJSON_SAMPLE_STRICT 0x1u

QVJSON_API qvjson_samples *qvjson_samples_new(const char *const *paths,
                                            const qvjson_sample_kind *kinds,
                                            size_t count, json_error_t *error) QVJSON_WARN_UNUSED;
QVJSON_API void qvjson_samples_free(qvjson_samples *map);
QVJSON_API int qvjson_samples_write(const qvjson_samples *map, FILE *stream, uint32_t flags);
QVJSON_API int qvjson_sample_encode(json_t *record, const qvjson_samples *map, unsigned flags,
                                    qvjson_sample_fn report, void *context) QVJSON_WARN_UNUSED;
"""
SAMPLES_NODE = """
QVJSON_1.4 {
  global:
    qvjson_samples_new;
    qvjson_samples_free;
    qvjson_samples_write;
    qvjson_sample_encode;
} QVJSON_1.3;
"""
SAMPLES_NAMES = ["qvjson_samples_new", "qvjson_samples_free", "qvjson_samples_write", "qvjson_sample_encode"]


def with_samples() -> tuple[str, str]:
    closing = "#ifdef __cplusplus\n}"
    assert HEADER.count(closing) == 1
    return HEADER.replace(closing, SAMPLES_SECTION + "\n" + closing), MAP + SAMPLES_NODE


def test_a_new_section_appears_with_its_node():
    header, version_script = with_samples()
    page = ws.c_api(header, version_script)
    assert "\nSamples\n-------\n" in page
    shown = entries(page[page.index("\nSamples\n"):])
    assert [name for _, name, _ in shown] == [
        "qvjson_samples", "qvjson_sample_kind", "qvjson_sample_fn", "QVJSON_SAMPLE_STRICT", *SAMPLES_NAMES]
    assert [(d, v) for d, name, v in shown if name in SAMPLES_NAMES] == [("c:function", "1.4")] * 4
    assert "   .. c:enumerator:: QVJSON_SAMPLE_TIME" in page
    assert "\n   qvjson_samples *map = qvjson_samples_new(paths, kinds, 2, NULL);\n" in page
    # The entries before it are as they were.
    assert page.startswith(ws.c_api(HEADER, MAP).rstrip("\n").rsplit("\n", 1)[0])


def importable(module: str) -> bool:
    try:
        importlib.import_module(module)
    except ImportError:
        return False
    return True


needs_sphinx = pytest.mark.skipif(not importable("sphinx"), reason="no Sphinx (python3-sphinx)")


def build(tmp_path: pathlib.Path, header: str, version_script: str) -> subprocess.CompletedProcess[str]:
    """The page of the C interface of HEADER built alone, with the
    reference's configuration and warnings as errors, into tmp_path/html."""
    source = tmp_path / "source"
    source.mkdir()
    (source / "conf.py").write_text((ROOT / "doc/source/conf.py").read_text())
    (source / "index.rst").write_text("Test\n====\n\n.. toctree::\n\n   c-api\n")
    (source / "c-api.rst").write_text(ws.c_api(header, version_script))
    return subprocess.run([sys.executable, "-m", "sphinx", "-W", "--keep-going", "-q", "-b", "html",
                           "-d", str(tmp_path / "doctrees"), str(source), str(tmp_path / "html")],
                          capture_output=True, text=True)


@needs_sphinx
def test_a_type_of_the_library_that_no_entry_describes_fails_the_build(tmp_path):
    header = HEADER.replace("#ifdef __cplusplus\n}", "QVJSON_API int json_extra(const qvjson_nothing *x);\n#ifdef __cplusplus\n}")
    version_script = MAP.replace("    json_time_t_value;", "    json_time_t_value;\n    json_extra;")
    run = build(tmp_path, header, version_script)
    assert run.returncode != 0
    assert "reference target not found: qvjson_nothing" in run.stderr


@needs_sphinx
def test_a_new_section_builds_and_checks(tmp_path):
    """Sphinx takes the page of a header with a new section without a
    warning, and the checker of the built pages finds every entry."""
    header, version_script = with_samples()
    run = build(tmp_path, header, version_script)
    html = tmp_path / "html"
    assert run.returncode == 0, run.stderr
    pages = check_html.read_pages(html)
    assert check_html.check_links(html, pages) == []
    assert check_html.check_c_api(pages, header, version_script) == []
    # And against the header without the section, the checker names each
    # entry that the header no longer declares.
    faults = check_html.check_c_api(pages, HEADER, MAP)
    assert sorted(faults) == sorted(f"c-api.html has an entry for {name}, which qvjson.h does not declare"
                                    for name in SAMPLES_NAMES)


DRIFT = [
    ("declared, not exported", lambda h, m: (h.replace("#ifdef __cplusplus\n}", "QVJSON_API int json_extra(void);\n#ifdef __cplusplus\n}"), m),
     "qvjson.h declares json_extra for export, which qvjson.map does not list"),
    ("exported, not declared", lambda h, m: (h, m.replace("    json_time_t_value;", "    json_time_t_value;\n    json_gone;")),
     "qvjson.map lists names that qvjson.h does not declare: json_gone"),
    ("declared twice", lambda h, m: (h.replace("#ifdef __cplusplus\n}", "QVJSON_API json_t *json_time_t(time_t t);\n#ifdef __cplusplus\n}"), m),
     "qvjson.h declares json_time_t twice"),
    ("listed twice", lambda h, m: (h, m.replace("    json_time_t_value;", "    json_time_t_value;\n    json_time_t;")),
     "the version script lists json_time_t twice"),
    ("an open section comment", lambda h, m: (h.replace("#ifdef __cplusplus\n}", "/* " + "-" * 72 + "\n * Lost.\n#ifdef __cplusplus\n}"), m),
     "a section comment without its closing rule"),
    ("a comment without its end", lambda h, m: (h + "/* lost\n", m),
     "a comment without its end"),
    ("a declaration it cannot show", lambda h, m: (h.replace("#ifdef __cplusplus\n}", "struct qvjson_thing;\n#ifdef __cplusplus\n}"), m),
     "a declaration that the reference cannot show: struct qvjson_thing;"),
]


@pytest.mark.parametrize("change,message", [(change, message) for _, change, message in DRIFT],
                         ids=[name for name, _, _ in DRIFT])
def test_header_and_version_script_that_disagree_stop_it(change, message):
    header, version_script = change(HEADER, MAP)
    with pytest.raises(ws.SourceError) as raised:
        ws.c_api(header, version_script)
    assert message in str(raised.value)
    # A fault in the header names its line there.
    where = re.match(r"qvjson\.h:([0-9]+): ", str(raised.value))
    if where:
        assert header.split("\n")[int(where.group(1)) - 1] in ("/* lost", "/* " + "-" * 72)


INLINE = [
    ("plain text with rst's markup characters", "a *b* c_ d|e| `f", r"a \*b\* c\_ d\|e\| \`f"),
    ("code", "run `qvjson kinds` now", "run ``qvjson kinds`` now"),
    ("code against a word", "the `PATH`s and x`y`", r"the ``PATH``\ s and x\ ``y``"),
    ("bold", "**Exit status**: 0", "**Exit status**: 0"),
    ("bold with code in it stays plain", "**`*` is every element**", r"``*`` is every element"),
    ("a link to a section of the pages", "see [Records](#records).", "see :ref:`Records <records>`."),
    ("a link to a section elsewhere", "see [the kinds](#the-kinds)", "see the kinds"),
    ("a link out", "[jansson](https://jansson.readthedocs.io/)", "`jansson <https://jansson.readthedocs.io/>`__"),
]


@pytest.mark.parametrize("markdown,rst", [(m, r) for _, m, r in INLINE], ids=[name for name, _, _ in INLINE])
def test_inline_markdown(markdown, rst):
    assert ws.inline(markdown, {"records"}) == rst


def test_a_table_with_escaped_bars():
    rows = ["| Command | Prints |", "|---|---|", "| `qvjson names (KIND \\| status)` | the codes |"]
    assert ws.table(rows, set()) == [
        ".. list-table::", "   :header-rows: 1", "",
        "   * - Command", "     - Prints",
        "   * - ``qvjson names (KIND | status)``", "     - the codes", ""]


def test_a_section_ends_at_the_next_heading_of_its_level():
    readme = "# T\n\n## A\n\ntext\n\n```sh\n# not a heading\n```\n\n### B\n\nb\n\n## C\n\nc\n"
    assert ws.markdown_section(readme, "A", True) == (2, ["## A", "", "text", "", "```sh", "# not a heading", "```",
                                                         "", "### B", "", "b", ""])
    assert ws.markdown_section(readme, "A", False)[1][-1] == ""
    assert "### B" not in ws.markdown_section(readme, "A", False)[1]
    with pytest.raises(ws.SourceError, match='no section "D"'):
        ws.markdown_section(readme, "D", True)


LINKED = [
    ("a name, as written", "see qvjson_version_str() here", r"see :c:func:`qvjson_version_str <qvjson_version_str>`\ () here"),
    ("a call with its arguments", "json_time_t(t) is", r":c:func:`json_time_t <json_time_t>`\ (t) is"),
    ("the longest name that matches", "json_time_t_value(json)", r":c:func:`json_time_t_value <json_time_t_value>`\ (json)"),
    ("a name inside another word is none", "json_<kind>_value and xjson_time_t", r"json\_<kind>\_value and xjson\_time\_t"),
    ("a member after a type", "qvjson_name.flags", r":c:struct:`qvjson_name <qvjson_name>`.flags"),
    ("back quotes are code", "with `precision` digits, *tv", r"with ``precision`` digits, \*tv"),
]


@pytest.mark.parametrize("text,rst", [(t, r) for _, t, r in LINKED], ids=[name for name, _, _ in LINKED])
def test_names_of_the_page_link_to_their_entries(text, rst):
    roles = {"qvjson_version_str": "func", "json_time_t": "func", "json_time_t_value": "func", "qvjson_name": "struct"}
    assert ws.linked(text, roles) == rst


def test_indented_lines_of_a_comment_are_literal_and_the_text_after_them_is_not():
    lines = ["Reading a text tries:", "  1. the names;", "     then more", "A text ends at NUL.", "",
             "    int state;", "        return 1;"]
    assert ws.prose(lines) == [
        "Reading a text tries:", "", "::", "", "   1. the names;", "      then more", "",
        "A text ends at NUL.", "", "::", "", "   int state;", "       return 1;", ""]


def test_anchors_of_headings_are_githubs_a_title_again_numbered():
    readme = "# T\n\n## Using it from C\n\n```sh\n# a comment\n```\n\n## Using it from C++\n\n### Valid texts\n"
    assert ws.headings(readme) == {0: "t", 2: "using-it-from-c", 8: "using-it-from-c-1", 10: "valid-texts"}
    page = ws.readme_page(readme, [("Using it from C++", True)], {"valid-texts"})
    assert ".. _using-it-from-c-1:" in page and ".. _valid-texts:" in page


def test_code_that_names_a_c_entry_links_to_it():
    roles = {"json_time_t": "func", "QVJSON_NAME_RESERVED": "macro"}
    assert ws.inline("`json_time_t(t)`, `json_time_t`, `QVJSON_NAME_RESERVED` and `json_<kind>(code)`", set(), roles) == (
        ":c:func:`json_time_t(t) <json_time_t>`, :c:func:`json_time_t <json_time_t>`, "
        ":c:macro:`QVJSON_NAME_RESERVED <QVJSON_NAME_RESERVED>` and ``json_<kind>(code)``")
