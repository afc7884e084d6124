# SPDX-License-Identifier: MIT
"""Writes the generated pages of the HTML reference.

    write_sources.py HEADER MAP README OUTDIR

c-api.rst comes from the C header and the version script: one section for
each section comment of the header, in its order, with one entry for each
declaration, and for each exported name the release of its node
(``versionadded``).  A name that the header declares for export and the
version script does not list, or the other way round, stops the build, so
the reference cannot drift from the interface.  tool.rst, records.rst and
python-intro.rst are sections of the README, converted from its Markdown,
so that their rules are written once.
"""

from __future__ import annotations

import pathlib
import re
import sys
from dataclasses import dataclass, field


class SourceError(Exception):
    """The header, the version script or the README is not as expected."""


# ---- The version script ---------------------------------------------------------


def read_version_script(text: str) -> dict[str, str]:
    """Each exported name of a version script with the release of its node
    (``QVJSON_1.2`` gives ``1.2``)."""
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    release_of: dict[str, str] = {}
    for node in re.finditer(r"([A-Za-z_]+)_([0-9]+(?:\.[0-9]+)+)\s*\{(.*?)\}\s*[A-Za-z0-9_.]*\s*;", text, re.S):
        release = node.group(2)
        body = node.group(3)
        glob = re.search(r"global:(.*?)(?:local:|$)", body, re.S)
        if glob is None:
            continue
        for name in re.findall(r"([A-Za-z_][A-Za-z0-9_]*)\s*;", glob.group(1)):
            if name in release_of:
                raise SourceError(f"the version script lists {name} twice")
            release_of[name] = release
    if not release_of:
        raise SourceError("the version script has no node with global names")
    return release_of


# ---- The header ------------------------------------------------------------------

RULE = re.compile(r"^/\* -{20,}$")
RULE_END = re.compile(r"^ \* -{20,} \*/$")
SINCE = re.compile(r"\(since ([0-9]+\.[0-9]+)")


@dataclass
class Entry:
    """One declaration: its directive, its signature, its name, the comment
    just before it."""

    directive: str
    signature: str
    name: str
    comment: list[str] = field(default_factory=list)
    members: list["Entry"] = field(default_factory=list)


@dataclass
class Section:
    title: str
    prose: list[str]
    entries: list[Entry] = field(default_factory=list)


def comment_lines(block: str) -> list[str]:
    """The text of a C comment, its ``/*``, `` * `` and ``*/`` taken off."""
    lines = block.strip().split("\n")
    out = []
    for line in lines:
        line = re.sub(r"^\s*/\*+ ?", "", line)
        line = re.sub(r"\s*\*/\s*$", "", line)
        line = re.sub(r"^\s*\* ?", "", line, count=1) if line.lstrip().startswith("*") else line
        out.append(line.rstrip())
    while out and not out[0].strip():
        out.pop(0)
    while out and not out[-1].strip():
        out.pop()
    return out


def declaration(text: str, comment: list[str]) -> Entry | None:
    """The entry of one declaration of the header, or None for what is no
    part of the interface (include guards, the export macros)."""
    raw = text
    text = " ".join(re.sub(r"/\*.*?\*/", "", text, flags=re.S).split())
    if text.startswith("#define "):
        match = re.match(r"#define ([A-Z][A-Z0-9_]*)(\([^)]*\))?", text)
        if match is None:
            raise SourceError(f"qvjson.h: a macro that cannot be read: {text}")
        name = match.group(1)
        if name in ("QVJSON_H", "QVJSON_API", "QVJSON_WARN_UNUSED") or name.startswith("QVJSON_API"):
            return None
        return Entry("c:macro", name + (match.group(2) or ""), name, comment)
    aggregate = re.match(r"(typedef )?(struct|union|enum) (\w+)?\s*(\{.*\})?\s*(\w*)\s*;$", text)
    if aggregate is not None and (aggregate.group(4) or aggregate.group(1)):
        typedef, keyword, tag, body, alias = aggregate.groups()
        if typedef and not body:
            # An opaque type: a pointer to it is all a caller holds.
            return Entry("c:type", f"{keyword} {tag} {alias}" if tag != alias else alias, alias, comment)
        name = alias or tag
        if not name:
            raise SourceError(f"qvjson.h: a {keyword} without a name: {text}")
        entry = Entry(f"c:{keyword}", name, name, comment)
        inner = re.search(r"\{(.*)\}", raw, re.S)
        for line in inner.group(1).split("\n") if inner else []:
            if keyword == "enum":
                member = re.match(r"\s*(\w+(?:\s*=\s*[^,/]+?)?)\s*,?\s*(?:/\*\s*(.*?)\s*\*/)?\s*$", line)
                directive = "c:enumerator"
            else:
                member = re.match(r"\s*([^;/]+?)\s*;\s*(?:/\*\s*(.*?)\s*\*/)?\s*$", line)
                directive = "c:member"
            if member is not None and member.group(1).strip():
                entry.members.append(Entry(directive, member.group(1).strip(), "", [member.group(2) or ""]))
        return entry
    if text.startswith("typedef "):
        # An array type that only checks a condition at compile time: shown by
        # its name, which says what it checks.
        array = re.match(r"typedef\s+\w+\s+(\w+)\s*\[", text)
        if array is not None:
            return Entry("c:type", array.group(1), array.group(1), comment)
        # A typedef-like declaration, a pointer to a function among them.
        match = re.match(r"typedef (.*\b(\w+)\b.*?);$", text)
        named = re.search(r"\(\s*\*\s*(\w+)\s*\)", text) or re.search(r"(\w+)\s*;$", text)
        if match is None or named is None:
            raise SourceError(f"qvjson.h: a typedef that cannot be read: {text}")
        return Entry("c:type", match.group(1), named.group(1), comment)
    if text.startswith(("struct ", "union ", "enum ", "extern ")) and not text.startswith('extern "C"'):
        raise SourceError(f"qvjson.h: a declaration that the reference cannot show: {text}")
    if text.startswith("QVJSON_API "):
        text = text[len("QVJSON_API "):]
        text = re.sub(r"\s*QVJSON_WARN_UNUSED\s*", " ", text).strip()
        text = text.rstrip(";").strip()
        if text.startswith("extern "):
            text = text[len("extern "):]
            match = re.search(r"(\w+)\s*(\[[^\]]*\])?$", text)
            if match is None:
                raise SourceError(f"qvjson.h: a declaration of data that cannot be read: {text}")
            return Entry("c:var", text, match.group(1), comment)
        match = re.search(r"(\w+)\s*\(", text)
        if match is None:
            raise SourceError(f"qvjson.h: an exported declaration that cannot be read: {text}")
        return Entry("c:function", text, match.group(1), comment)
    return None


def read_header(text: str) -> tuple[list[str], list[Section]]:
    """The header's opening comment, and its sections: the declarations
    before the first section comment make the section "Types and macros",
    each section comment (a comment between two rules of dashes) one of its
    own."""
    opening = re.match(r"\s*/\*[^\n]*SPDX[^\n]*\*/\s*(/\*.*?\*/)", text, re.S)
    if opening is None:
        raise SourceError("qvjson.h: no opening comment after the SPDX line")
    intro = comment_lines(opening.group(1))
    # Its first line names the file.
    if intro and re.match(r"\S+\.h - ", intro[0]):
        intro = intro[1:]
    body = text[opening.end():]
    # The messages give the header's own line numbers.
    offset = text[:opening.end()].count("\n") + 1
    sections = [Section("Types and macros", [])]
    lines = body.split("\n")
    i = 0
    pending: list[str] = []  # the comment just before a declaration
    depth = 0  # of #if, outside the include guard
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if RULE.match(line):
            j = i + 1
            while j < len(lines) and not RULE_END.match(lines[j]):
                j += 1
            if j == len(lines):
                raise SourceError(f"qvjson.h:{i + offset}: a section comment without its closing rule")
            block = [re.sub(r"^ \* ?", "", item).rstrip() for item in lines[i + 1:j]]
            while block and not block[0]:
                block.pop(0)
            if not block:
                raise SourceError(f"qvjson.h:{i + offset}: a section comment without a title")
            title_lines = []
            while block and block[0]:
                title_lines.append(block.pop(0))
            title = " ".join(title_lines)
            # The title is the first sentence; what follows it on its lines
            # begins the prose.
            first = re.match(r"(.*?[.:])(\s+(.*))?$", title)
            rest: list[str] = []
            if first is not None:
                title = first.group(1)
                if first.group(3):
                    rest = [first.group(3)]
            sections.append(Section(title.rstrip(".:"), rest + block))
            pending = []
            i = j + 1
            continue
        if stripped.startswith("/*"):
            j = i
            while "*/" not in lines[j]:
                j += 1
                if j == len(lines):
                    raise SourceError(f"qvjson.h:{i + offset}: a comment without its end")
            pending = comment_lines("\n".join(lines[i:j + 1]))
            i = j + 1
            continue
        if stripped.startswith("#if") and stripped != "#ifndef QVJSON_H":
            depth += 1
        elif stripped.startswith("#endif") and depth > 0:
            depth -= 1
        elif (
            stripped.startswith(("#define", "typedef", "QVJSON_API", "struct ", "union ", "enum ", "extern "))
            and not stripped.startswith('extern "C"')
            # The macros of #if branches are the export and warning macros.
            and not (depth > 0 and stripped.startswith("#define"))
        ):
            j = i
            if stripped.startswith("#define"):
                while lines[j].rstrip().endswith("\\"):
                    j += 1
            else:
                joined = lines[i]
                while not re.search(r";\s*(/\*.*\*/)?\s*$", re.sub(r"\{[^}]*\}", "{}", joined)) or (
                    joined.count("{") != joined.count("}")
                ):
                    j += 1
                    if j == len(lines):
                        raise SourceError(f"qvjson.h:{i + offset}: a declaration without its ';'")
                    joined += "\n" + lines[j]
            entry = declaration("\n".join(lines[i:j + 1]), pending)
            if entry is not None:
                sections[-1].entries.append(entry)
            pending = []
            i = j + 1
            continue
        elif stripped.startswith("#include") and pending:
            # A comment on an included header (the version macros) is part
            # of the section's text.
            sections[-1].prose += ([""] if sections[-1].prose else []) + pending
            pending = []
        elif stripped:
            # A comment belongs to the declaration right after it only.
            pending = []
        i += 1
    return intro, [section for section in sections if section.entries or section.prose]


# ---- reStructuredText --------------------------------------------------------------


def escape(text: str) -> str:
    """Plain text for reStructuredText, its markup characters escaped."""
    return re.sub(r"([\\*`|_])", r"\\\1", text)


def linked(text: str, roles: dict[str, str]) -> str:
    """Plain text, escaped, in which each name that the page describes is a
    reference to its entry (ROLES: name -> role, ``func`` say) and a word in
    back quotes is code."""
    names = "|".join(re.escape(name) for name in sorted(roles, key=len, reverse=True)) or "(?!)"
    pieces = []
    last = 0
    for match in re.finditer(rf"`(?P<code>[^`]+)`|(?<![\w<])(?P<name>{names})(?![\w>])", text):
        before = escape(text[last:match.start()])
        name = match.group("name")
        # The reference stands apart from what is around it, as
        # reStructuredText wants, and reads as the header writes it: with
        # its title given, Sphinx adds no parentheses of its own.
        if before and not re.search(r"[\s\-:/'\"(\[{]$", before):
            before += "\\ "
        pieces.append(before)
        # A word in back quotes is code, as in Markdown.
        pieces.append(f"``{match.group('code')}``" if name is None else f":c:{roles[name]}:`{name} <{name}>`")
        after = text[match.end():match.end() + 1]
        if after and not re.match(r"[\s\-.,:;!?/'\")\]}]", after):
            pieces.append("\\ ")
        last = match.end()
    pieces.append(escape(text[last:]))
    return "".join(pieces)


def prose(lines: list[str], indent: str = "", roles: dict[str, str] | None = None) -> list[str]:
    """Comment text as paragraphs, the names of ROLES linked; an indented
    block (an example, a list of cases) as a literal block, as the header
    shows it."""
    out: list[str] = []
    paragraphs: list[list[str]] = [[]]
    for line in lines:
        if line.strip():
            paragraphs[-1].append(line)
        elif paragraphs[-1]:
            paragraphs.append([])
    for paragraph in paragraphs:
        if not paragraph:
            continue
        # Runs of indented lines (an example, a list of cases) are literal
        # blocks; the lines at the comment's margin between them are text.
        runs: list[tuple[bool, list[str]]] = []
        for line in paragraph:
            is_literal = line.startswith(" ")
            if runs and runs[-1][0] == is_literal:
                runs[-1][1].append(line)
            else:
                runs.append((is_literal, [line]))
        for is_literal, run in runs:
            if is_literal:
                out.append(indent + "::")
                out.append("")
                inner = min(len(item) - len(item.lstrip()) for item in run)
                out.extend(indent + "   " + item[inner:] for item in run)
            else:
                out.append(indent + linked(" ".join(item.strip() for item in run), roles or {}))
            out.append("")
    return out


def heading(text: str, mark: str) -> list[str]:
    return [text, mark * len(text), ""]


def c_roles(sections: list[Section]) -> dict[str, str]:
    """The role of a reference to each entry of the C page, by its name."""
    return {
        entry.name: {"c:function": "func", "c:var": "var", "c:macro": "macro", "c:struct": "struct",
                     "c:enum": "enum", "c:union": "union", "c:type": "type"}[entry.directive]
        for section in sections
        for entry in section.entries
    }


def c_api(header: str, version_script: str) -> str:
    """The page of the C interface."""
    release_of = read_version_script(version_script)
    intro, sections = read_header(header)
    out = [".. The C interface, written by doc/write_sources.py from qvjson.h and qvjson.map.", ""]
    out += heading("The C interface", "=")
    out += ["The header ``qvjson.h``, section by section, as it declares the interface."]
    out += ["Each exported function and array names the release whose version node brought it."]
    out += [""]
    roles = c_roles(sections)
    out += prose(intro, "", roles)
    declared: dict[str, str] = {}
    for section in sections:
        # "(since 1.1, QVJSON_1.1)" in a title is the family's release.
        since = SINCE.search(section.title)
        out += heading(escape(re.sub(r"\s*\(since [^)]*\)", "", section.title)), "-")
        if since:
            out += [f".. versionadded:: {since.group(1)}", ""]
        out += prose(section.prose, "", roles)
        for entry in section.entries:
            if entry.directive in ("c:function", "c:var"):
                if entry.name in declared:
                    raise SourceError(f"qvjson.h declares {entry.name} twice")
                declared[entry.name] = entry.directive
                if entry.name not in release_of:
                    raise SourceError(
                        f"qvjson.h declares {entry.name} for export, which qvjson.map does not list"
                    )
            out.append(f".. {entry.directive}:: {entry.signature}")
            out.append("")
            out += prose(entry.comment, "   ", roles)
            for member in entry.members:
                out += [f"   .. {member.directive}:: {member.signature}", ""]
                out += prose(member.comment, "      ", roles)
            if entry.name in release_of:
                out.append(f"   .. versionadded:: {release_of[entry.name]}")
                out.append("")
            else:
                since = SINCE.search(" ".join(entry.comment))
                if since:
                    out.append(f"   .. versionadded:: {since.group(1)}")
                    out.append("")
    missing = sorted(set(release_of) - set(declared))
    if missing:
        raise SourceError("qvjson.map lists names that qvjson.h does not declare: " + ", ".join(missing))
    return "\n".join(out).rstrip() + "\n"


# ---- The README's sections ------------------------------------------------------------


def slug(title: str) -> str:
    """The anchor a Markdown renderer gives a heading."""
    text = re.sub(r"[^\w\- ]", "", title.lower())
    return text.replace(" ", "-")


def headings(readme: str) -> dict[int, str]:
    """The anchor of each heading of the README, by its line's index, as
    GitHub gives them: a title that comes again gets -1, -2, ..."""
    anchors: dict[int, str] = {}
    seen: dict[str, int] = {}
    fence = False
    for number, line in enumerate(readme.split("\n")):
        if line.startswith("```"):
            fence = not fence
        match = None if fence else re.match(r"#+ (.*)$", line)
        if match is not None:
            base = slug(match.group(1))
            anchors[number] = base if base not in seen else f"{base}-{seen[base]}"
            seen[base] = seen.get(base, 0) + 1
    return anchors


def markdown_section(readme: str, title: str, subsections: bool) -> tuple[int, list[str]]:
    """The level and the lines of the README's section TITLE, up to the next
    heading of its level or above (of any level, without subsections)."""
    level, _, lines = locate_section(readme, title, subsections)
    return level, lines


def locate_section(readme: str, title: str, subsections: bool) -> tuple[int, int, list[str]]:
    """The level, the index of the first line and the lines of the README's
    section TITLE."""
    lines = readme.split("\n")
    fence = False
    start: int | None = None
    level = 0
    for number, line in enumerate(lines):
        if line.startswith("```"):
            fence = not fence
        if fence:
            continue
        match = re.match(r"(#+) (.*)$", line)
        if match is None:
            continue
        if start is None:
            if match.group(2) == title:
                start, level = number, len(match.group(1))
            continue
        if len(match.group(1)) <= level or not subsections:
            return level, start, lines[start:number]
    if start is None:
        raise SourceError(f'README.md: no section "{title}"')
    return level, start, lines[start:]


INLINE = re.compile(r"\*\*(?P<bold>.+?)\*\*|`(?P<code>[^`]+)`|\[(?P<text>[^\]]+)\]\((?P<target>[^)]+)\)")


def inline(text: str, anchors: set[str], roles: dict[str, str] | None = None) -> str:
    """Markdown's inline code, bold and links as reStructuredText; code that
    is a name of ROLES, or its call, links to its entry of the C page."""
    pieces: list[str] = []
    last = 0
    for match in INLINE.finditer(text):
        pieces.append(escape(text[last:match.start()]))
        code = match.group("code")
        called = re.match(r"(\w+)(\(.*\))?$", code or "")
        if called is not None and called.group(1) in (roles or {}) and "`" not in code and "<" not in code:
            pieces.append(f":c:{(roles or {})[called.group(1)]}:`{code} <{called.group(1)}>`")
        elif code is not None:
            pieces.append("``" + code + "``")
        elif match.group("bold") is not None:
            inner = match.group("bold")
            # reStructuredText nests no markup: bold with code in it stays plain.
            pieces.append(inline(inner, anchors, roles) if "`" in inner or "[" in inner else "**" + escape(inner) + "**")
        else:
            target = match.group("target")
            label = inline(match.group("text"), anchors, roles)
            if target.startswith("#") and target[1:] in anchors:
                pieces.append(f":ref:`{re.sub(r'[`<>]', '', match.group('text'))} <{target[1:]}>`")
            elif re.match(r"https?://", target):
                pieces.append(f"`{re.sub(r'[`<>]', '', match.group('text'))} <{target}>`__")
            else:
                pieces.append(label)
        last = match.end()
    pieces.append(escape(text[last:]))
    # Inline markup must stand apart from what is around it: after
    # white space or an opening character, before white space or a closing
    # one, as reStructuredText wants.
    joined = ""
    markup = False  # whether the last piece was markup
    for number, piece in enumerate(pieces):
        is_markup = number % 2 == 1
        if piece and joined:
            if is_markup and not re.search(r"[\s\-:/'\"<(\[{]$", joined):
                joined += "\\ "
            elif markup and not is_markup and not re.match(r"[\s\-.,:;!?\\/'\")\]}>]", piece):
                joined += "\\ "
        joined += piece
        markup = is_markup
    return joined


def table(rows: list[str], anchors: set[str], roles: dict[str, str] | None = None) -> list[str]:
    """A Markdown table as a list-table."""
    cells: list[list[str]] = []
    for row in rows:
        parts = re.split(r"(?<!\\)\|", row.strip())[1:-1]
        cells.append([inline(part.strip().replace("\\|", "|"), anchors, roles) for part in parts])
    out = [".. list-table::", "   :header-rows: 1", ""]
    for cell_row in [cells[0]] + cells[2:]:
        first = True
        for cell in cell_row:
            out.append(("   * - " if first else "     - ") + cell)
            first = False
    out.append("")
    return out


LANGUAGES = {"console": "console", "sh": "sh", "json": "json", "c": "c", "cpp": "cpp", "pycon": "pycon"}


def markdown(
    lines: list[str], level: int, anchors: set[str], labels: dict[int, str] | None = None,
    roles: dict[str, str] | None = None,
) -> list[str]:
    """The README's Markdown, as far as it uses it, as reStructuredText;
    LABELS: the anchor of the heading of each line index."""
    marks = "=-~^"
    out: list[str] = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            language = LANGUAGES.get(line[3:].strip(), "text")
            j = i + 1
            while j < len(lines) and lines[j] != "```":
                j += 1
            out += [f".. code-block:: {language}", ""]
            out += [("   " + item).rstrip() for item in lines[i + 1:j]]
            out.append("")
            i = j + 1
            continue
        match = re.match(r"(#+) (.*)$", line)
        if match is not None:
            title = match.group(2)
            out += [f".. _{(labels or {}).get(i, slug(title))}:", ""]
            out += heading(escape(title), marks[min(len(match.group(1)) - level, len(marks) - 1)])
            i += 1
            continue
        if line.startswith("<!--") or not line.strip():
            i += 1
            continue
        if line.startswith("|"):
            j = i
            while j < len(lines) and lines[j].startswith("|"):
                j += 1
            out += table(lines[i:j], anchors, roles)
            i = j
            continue
        if line.startswith("- "):
            j = i + 1
            while j < len(lines) and lines[j].startswith("  ") and lines[j].strip():
                j += 1
            text = " ".join(item.strip() for item in lines[i:j])[2:]
            out += ["- " + inline(text, anchors, roles), ""]
            i = j
            continue
        j = i + 1
        while j < len(lines) and lines[j].strip() and not lines[j].startswith(("```", "|", "- ", "#", "<!--")):
            j += 1
        out += [inline(" ".join(item.strip() for item in lines[i:j]), anchors, roles), ""]
        i = j
    return out


def readme_page(
    readme: str, titles: list[tuple[str, bool]], anchors: set[str], roles: dict[str, str] | None = None
) -> str:
    """The README's sections TITLES, each with its subsections or not."""
    out = [".. Written by doc/write_sources.py from the README.", ""]
    anchor_of = headings(readme)
    for number, (title, subsections) in enumerate(titles):
        level, start, lines = locate_section(readme, title, subsections)
        labels = {index - start: anchor for index, anchor in anchor_of.items() if start <= index < start + len(lines)}
        # The first section is the page's title, the others its sections.
        out += markdown(lines, level if number == 0 else level - 1, anchors, labels, roles)
    return "\n".join(out).rstrip() + "\n"


# The pages made of the README, and their sections: (title, with its
# subsections).
README_PAGES = {
    "c-guide.rst": [("Using it from C", True), ("The kinds", True), ("Timestamps", True),
                    ("Ownership and threads", True), ("Errors", True)],
    "cpp.rst": [("Using it from C++", True)],
    "tool.rst": [("The command-line tool", False), ("The JSON Schema", True)],
    "records.rst": [("Records", True), ("Valid texts", True)],
    "python-intro.inc": [("Using it from Python", True)],
}


def main(argv: list[str]) -> int:
    if len(argv) != 5:
        print("usage: write_sources.py HEADER MAP README OUTDIR", file=sys.stderr)
        return 2
    header, version_script, readme, outdir = argv[1:]
    out = pathlib.Path(outdir)
    try:
        header_text = pathlib.Path(header).read_text()
        pages = {"c-api.rst": c_api(header_text, pathlib.Path(version_script).read_text())}
        # The names of the C page, to which the README's code links.
        roles = c_roles(read_header(header_text)[1])
        text = pathlib.Path(readme).read_text()
        # The anchors of every heading that a page holds, which links from
        # any page may name.
        anchor_of = headings(text)
        anchors = set()
        for titles in README_PAGES.values():
            for title, subsections in titles:
                _, start, lines = locate_section(text, title, subsections)
                anchors |= {anchor for index, anchor in anchor_of.items() if start <= index < start + len(lines)}
        for page, titles in README_PAGES.items():
            pages[page] = readme_page(text, titles, anchors, roles)
    except SourceError as error:
        print(f"write_sources.py: {error}", file=sys.stderr)
        return 1
    out.mkdir(parents=True, exist_ok=True)
    for name, content in pages.items():
        path = out / name
        if not path.exists() or path.read_text() != content:
            path.write_text(content)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
