#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The HTML reference builds with every warning an error (a reference that
# does not resolve among them), and its pages hold no broken link or anchor
# inside the tree and an entry for each exported name of qvjson.h, with the
# release of its node.
#   tests/doc/check_reference.sh PYTHON SOURCE OUTDIR HEADER MAP [SPHINX OPTION...]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
python=$1 source=$2 out=$3 header=$4 map=$5
shift 5
rm -rf "$out"
"$python" -m sphinx -W --keep-going "$@" -b html -d "$out/doctrees" "$source" "$out/html"
"$python" "$root/doc/check_html.py" "$out/html" "$header" "$map"
