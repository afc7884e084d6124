# SPDX-License-Identifier: MIT
# Sphinx's configuration of the HTML reference.  The build (doc/CMakeLists.txt)
# gives the version with -D version= and -D release=, and the directory of
# the built Python package in QVJSON_PYTHON_PATH, from which autodoc imports
# it.
import os
import sys

python_path = os.environ.get("QVJSON_PYTHON_PATH")
if python_path:
    sys.path.insert(0, python_path)

project = "libqvjson"
author = "libqvjson maintainers"
copyright = "libqvjson maintainers, MIT licence"

extensions = ["sphinx.ext.autodoc"]
# The C domain's entries are what the reference is about; the Python
# package's too.
primary_domain = "c"
default_role = "literal"
highlight_language = "none"

# Every reference must resolve, but those to types that are jansson's
# (json_t, json_error_t), the C library's (size_t, time_t, struct timeval,
# FILE) or Python's, which this reference does not describe: in C, every
# name outside the library's own qvjson_ and QVJSON_.
nitpicky = True
nitpick_ignore_regex = [(r"c:identifier", r"(?!qvjson_|QVJSON_).*")]
# Python: types outside the package, and the names of its private modules
# (a type variable, the compiled base of the kinds), which it does not
# document apart from the names it exports.
nitpick_ignore_regex += [(r"py:.*", r"(?!qvjson\.).*"), (r"py:.*", r"qvjson\._[a-z]+\..*")]

autodoc_default_options = {"members": True, "undoc-members": True, "show-inheritance": True}
autodoc_member_order = "bysource"
autodoc_typehints = "signature"
# The sidebar lists the sections, not every member of every kind's enum.
toc_object_entries = False

# Nothing that names the build's directories or changes from one build to
# the next goes into the pages: no copies of the sources, no date.
html_theme = "nature"
html_copy_source = False
html_show_sourcelink = False
html_last_updated_fmt = None
html_domain_indices = False
