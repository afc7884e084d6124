#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package as a user of another Python installs it: from a copy of
# the source tree, `pip wheel --no-build-isolation` (and `python3 -m build
# --no-isolation` where python3-build is installed) builds the wheel with
# setuptools against the libqvjson installed under PREFIX, found through
# pkg-config, with nothing downloaded; the wheel is the stable ABI's of the
# oldest Python the package serves, of the project's version, with the
# metadata the CMake installation writes; installed into a virtual
# environment (with the system's site packages, for pytest, hypothesis and
# mypy), its module is hardened as the CMake build's, finds PREFIX's
# library by its run path and passes the package's
# tests and mypy's stubtest there, with PREFIX's tool as the oracle.  An
# older Python is told so by setup.py.
#   tests/install/python_wheel.sh PREFIX PYTHON [RECORD_DRIVER]
# PYTHON: the interpreter the build took; RECORD_DRIVER: the build's C
# driver of the record engine, which the doors' differential test runs.
set -euo pipefail
prefix=$(cd "$1" && pwd)
python=$2
driver=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
fail() {
  echo "python wheel: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pc=$(find "$prefix" -name qvjson.pc)
libdir=$(dirname "$(dirname "$pc")")
export PKG_CONFIG_PATH=$libdir/pkgconfig PYTHONDONTWRITEBYTECODE=1
unset PYTHONPATH

version=$(sed -n 's/^project(qvjson VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
minimum=$(grep -m 1 '^[0-9]' "$root/cmake/python-minimum")
wheel=qvjson-$version-cp${minimum/./}-abi3-linux_$(uname -m).whl
# The CMake installation's package and metadata, side by side.
metadata=$(find "$prefix" -path "*/qvjson-$version.dist-info/METADATA")
[ -n "$metadata" ] || fail "$prefix holds no qvjson-$version.dist-info/METADATA"
installed_site=$(dirname "$(dirname "$metadata")")

# A copy of the tree, so that setuptools' build files stay out of it and
# copies of this test at once do not meet.
mkdir "$work/src"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -

"$python" -m venv --system-site-packages "$work/venv"
venv_python=$work/venv/bin/python
"$venv_python" -m pip wheel --no-build-isolation --no-deps --no-index --disable-pip-version-check \
  -w "$work/dist" "$work/src" >"$work/pip-wheel.log" 2>&1 ||
  { cat "$work/pip-wheel.log" >&2; fail "pip wheel failed"; }
[ "$(cd "$work/dist" && ls)" = "$wheel" ] || fail "pip wheel made $(ls "$work/dist"), not $wheel"
echo "pip wheel --no-build-isolation: $wheel"

# The wheel holds the package as the CMake build makes it, and the
# metadata the CMake installation writes.
members=$(cd "$work/src/build/python-setuptools"/lib.* && find qvjson -type f | sort | tr '\n' ' ')
cmake_members=$(cd "$installed_site" && find qvjson -type f ! -name '*.pyc' | sort | tr '\n' ' ')
[ "$members" = "$cmake_members" ] || fail "the wheel's package holds $members, the CMake installation's $cmake_members"
"$venv_python" - "$work/dist/$wheel" "$metadata" <<'EOF' ||
import email.parser, sys, zipfile
wheel, installed = sys.argv[1:]
with zipfile.ZipFile(wheel) as archive:
    name = next(n for n in archive.namelist() if n.endswith(".dist-info/METADATA"))
    built = email.parser.Parser().parsestr(archive.read(name).decode("utf-8"))
with open(installed, encoding="utf-8") as f:
    written = email.parser.Parser().parsestr(f.read())
for field in written.keys():
    if built[field] != written[field]:
        sys.exit(f"{field}: the wheel says {built[field]!r}, the CMake installation {written[field]!r}")
EOF
  fail "the wheel's metadata and the CMake installation's differ"

# The source distribution and its wheel, by build, where it is installed:
# the source distribution holds all that setup.py needs.
if "$venv_python" -I -c 'import build' 2>/dev/null; then
  "$venv_python" -m build --no-isolation --outdir "$work/built" "$work/src" >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "python3 -m build failed"; }
  [ "$(cd "$work/built" && ls | tr '\n' ' ')" = "$wheel qvjson-$version.tar.gz " ] ||
    fail "python3 -m build made $(ls "$work/built")"
  members_of() { "$venv_python" -c 'import sys, zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))' "$1"; }
  [ "$(members_of "$work/built/$wheel")" = "$(members_of "$work/dist/$wheel")" ] ||
    fail "the wheels of build (from the source distribution) and of pip hold other files"
  echo "python3 -m build --no-isolation: qvjson-$version.tar.gz and the same $wheel"
elif [ -n "${CI:-}" ]; then
  fail "python3-build is not installed (scripts/setup installs it)"
else
  echo "python3 -m build: skipped, python3-build is not installed"
fi

"$venv_python" -m pip install --no-index --no-deps --disable-pip-version-check "$work/dist/$wheel" \
  >"$work/pip-install.log" 2>&1 || { cat "$work/pip-install.log" >&2; fail "pip install failed"; }
site=$("$venv_python" -c 'import sysconfig; print(sysconfig.get_path("platlib"))')
module=$site/qvjson/_qvjson.abi3.so
found=$(ldd "$module" | sed -n 's/.*libqvjson\.so\.1 => \([^ ]*\) .*/\1/p')
[ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$libdir/libqvjson.so.1")" ] ||
  fail "the installed module does not find the prefix's libqvjson.so.1: ${found:-not found}"

if command -v hardening-check >/dev/null; then
  "$here/check_hardening.sh" "$module"
elif [ -n "${CI:-}" ]; then
  fail "hardening-check is not installed (devscripts; scripts/setup --package installs it)"
fi

# From elsewhere than the tree: the package is the environment's.
cd "$work"
shown=$("$venv_python" -c '
import importlib.metadata, os, sys, qvjson
assert os.path.realpath(qvjson.__file__).startswith(os.path.realpath(sys.argv[1])), qvjson.__file__
print(importlib.metadata.version("qvjson"), qvjson.job_state.text(1), qvjson.format_time(1370088000.25, precision=None))
' "$site")
[ "$shown" = "$version Active 2013-06-01 12:00:00.25 UTC" ] || fail "the installed package says $shown"
echo "installed into a virtual environment: $shown"

# The package's tests there, with the prefix's tool; all but the status
# catalogue's, which preloads a library of the build tree.
export QVJSON_TOOL=$prefix/bin/qvjson QVJSON_SCHEMA=$prefix/share/qvjson/qvjson.schema.json
export QVJSON_TEST_DATA=$root/tests/data QVJSON_EXAMPLES=$root/examples HYPOTHESIS_STORAGE_DIRECTORY=$work/hypothesis
[ -z "$driver" ] || export QVJSON_RECORD_DRIVER=$driver
suites=$(find "$root/tests/python" -name 'test_*.py' ! -name test_status_catalogue.py | sort)
# shellcheck disable=SC2086 # the suites are words
"$venv_python" -m pytest -q -p no:cacheprovider --capture=sys $suites >"$work/pytest.log" 2>&1 ||
  { cat "$work/pytest.log" >&2; fail "the package's tests fail in the virtual environment"; }
echo "the package's tests in the virtual environment: $(tail -n 1 "$work/pytest.log")"
"$venv_python" "$root/tests/python/stubtest.py" >"$work/stubtest.log" 2>&1 ||
  { cat "$work/stubtest.log" >&2; fail "stubtest fails on the installed package"; }
echo "mypy's stubtest on the installed package: $(tail -n 1 "$work/stubtest.log")"

# An older Python: setup.py says what it needs before anything is built.
older=$("$venv_python" - "$work/src/setup.py" <<'EOF' 2>&1 || true
import sys
sys.version_info = (3, 9, 18, "final", 0)
sys.argv = [sys.argv[1], "--version"]
exec(compile(open(sys.argv[0]).read(), sys.argv[0], "exec"), {"__file__": sys.argv[0], "__name__": "__main__"})
EOF
)
[ "$older" = "qvjson needs Python $minimum or later; this is Python 3.9" ] ||
  fail "setup.py under an older Python says: $older"
echo "setup.py under Python 3.9: $older"
