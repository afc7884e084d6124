# SPDX-License-Identifier: MIT
"""Checks a built HTML reference.

    check_html.py HTMLDIR [HEADER MAP]

Every link and every file that a page of HTMLDIR refers to inside the tree
(a, link, script, img) is there, and so is each anchor that it names; a link
out of the tree, or to a file that is not in it, is an error, as is a page
that does not parse.  Links to other sites are left alone; a symbolic link in the tree is taken
for its file, whose target another package may hold.  With HEADER and
MAP, the page of the C interface has an entry for each function and array
that the header declares and the version script exports, and no other, each
with the release of its node.  Prints each fault and exits 1 if there is
one.
"""

from __future__ import annotations

import html.parser
import pathlib
import posixpath
import re
import sys
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import write_sources  # noqa: E402


class Page(html.parser.HTMLParser):
    """The anchors, references and C entries of one page."""

    def __init__(self) -> None:
        super().__init__(convert_charrefs=True)
        self.ids: set[str] = set()
        self.references: list[tuple[int, str]] = []
        # The C entries: their id, directive class and versionadded text.
        self.entries: dict[str, list[str]] = {}
        self.entry: str | None = None
        self.in_version = False
        self.depth = 0  # of <dl> since the entry's own
        self.pending_kind: str | None = None  # of a <dl> of an entry, until its <dt>

    def handle_starttag(self, tag: str, attrs: list[tuple[str, str | None]]) -> None:
        values = dict(attrs)
        for key in ("id", "name") if tag == "a" else ("id",):
            if values.get(key):
                self.ids.add(str(values[key]))
        for key in ("href", "src"):
            if tag in ("a", "link", "script", "img") and values.get(key):
                self.references.append((self.getpos()[0], str(values[key])))
        classes = (values.get("class") or "").split()
        if tag == "dl":
            if "c" in classes and self.entry is None and ("function" in classes or "var" in classes):
                self.depth = 0
                self.pending_kind = "function" if "function" in classes else "var"
            elif self.entry is not None:
                self.depth += 1
        if tag == "dt" and str(values.get("id", "")).startswith("c.") and self.pending_kind is not None:
            self.entry = str(values["id"])[2:]
            self.entries[self.entry] = [self.pending_kind, ""]
            self.pending_kind = None
        if tag == "span" and "versionmodified" in classes and self.entry is not None and self.depth == 0:
            self.in_version = True

    def handle_endtag(self, tag: str) -> None:
        if tag == "span":
            self.in_version = False
        if tag == "dl" and self.entry is not None:
            if self.depth == 0:
                self.entry = None
            else:
                self.depth -= 1

    def handle_data(self, data: str) -> None:
        if self.in_version and self.entry is not None:
            self.entries[self.entry][1] += data


def read_pages(root: pathlib.Path) -> dict[str, Page]:
    pages = {}
    for path in sorted(root.rglob("*.html")):
        page = Page()
        page.feed(path.read_text(encoding="utf-8"))
        page.close()
        pages[path.relative_to(root).as_posix()] = page
    return pages


def check_links(root: pathlib.Path, pages: dict[str, Page]) -> list[str]:
    faults = []
    # A link in the tree counts as its file: the Debian package links the
    # scripts to those of the package it depends on.
    files = {path.relative_to(root).as_posix() for path in root.rglob("*") if path.is_file() or path.is_symlink()}
    for name, page in pages.items():
        for line, reference in page.references:
            parts = urllib.parse.urlsplit(reference)
            if parts.scheme or parts.netloc:
                continue
            where = f"{name}:{line}: {reference}"
            if parts.path:
                target = posixpath.normpath(posixpath.join(posixpath.dirname(name), urllib.parse.unquote(parts.path)))
                if target.startswith("../") or target == ".." or posixpath.isabs(target):
                    faults.append(f"{where}: leads out of the tree")
                    continue
                if target not in files and posixpath.join(target, "index.html") not in files:
                    faults.append(f"{where}: no such file in the tree")
                    continue
            else:
                target = name
            fragment = urllib.parse.unquote(parts.fragment)
            if fragment and target in pages and fragment not in pages[target].ids:
                faults.append(f"{where}: {target} has no anchor {fragment}")
    return faults


def check_c_api(pages: dict[str, Page], header: str, version_script: str) -> list[str]:
    """The page of the C interface against the header and the version script."""
    if "c-api.html" not in pages:
        return ["no page c-api.html"]
    release_of = write_sources.read_version_script(version_script)
    _, sections = write_sources.read_header(header)
    declared = {
        entry.name: entry.directive[2:]
        for section in sections
        for entry in section.entries
        if entry.directive in ("c:function", "c:var")
    }
    shown = pages["c-api.html"].entries
    faults = []
    for name in sorted(set(declared) | set(release_of) | set(shown)):
        if name not in shown:
            faults.append(f"c-api.html has no entry for {name}")
        elif name not in declared:
            faults.append(f"c-api.html has an entry for {name}, which qvjson.h does not declare")
        elif name not in release_of:
            faults.append(f"c-api.html has an entry for {name}, which qvjson.map does not export")
        else:
            kind, version = shown[name]
            if kind != declared[name]:
                faults.append(f"c-api.html shows {name} as a {kind}, qvjson.h declares a {declared[name]}")
            if re.findall(r"[0-9]+(?:\.[0-9]+)+", version) != [release_of[name]]:
                want = release_of[name]
                faults.append(f"c-api.html gives {name} as new in '{version.strip()}', qvjson.map in {want}")
    return faults


def main(argv: list[str]) -> int:
    if len(argv) not in (2, 4):
        print("usage: check_html.py HTMLDIR [HEADER MAP]", file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1])
    pages = read_pages(root)
    if "index.html" not in pages:
        print(f"check_html.py: {root} has no index.html", file=sys.stderr)
        return 1
    faults = check_links(root, pages)
    if len(argv) == 4:
        faults += check_c_api(
            pages, pathlib.Path(argv[2]).read_text(encoding="utf-8"), pathlib.Path(argv[3]).read_text(encoding="utf-8")
        )
    for fault in faults:
        print(f"check_html.py: {fault}", file=sys.stderr)
    if faults:
        return 1
    references = sum(len(page.references) for page in pages.values())
    entries = len(pages["c-api.html"].entries) if "c-api.html" in pages else 0
    print(f"check_html.py: {len(pages)} pages, {references} references inside and out, every one inside found; "
          f"{entries} C entries" + (", each as the header and the version script say" if len(argv) == 4 else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
