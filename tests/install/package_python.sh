#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Python package of python3-qvjson, imported and used with the system's
# python3: its module has no run path and takes the libqvjson of the root,
# the package imports from the root with its distribution metadata
# (importlib.metadata), and a session and the tests' typed user program
# run.  With ROOT, against the packages as dpkg-deb -x unpacked them
# there (the package round, tests/install/packages.sh), through PYTHONPATH
# and LD_LIBRARY_PATH; with ROOT /, against the packages installed on the
# system (the autopkgtest of debian/tests).
#   tests/install/package_python.sh ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
unpacked=${1%/}
usr=$unpacked/usr
lib=$usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
site=$usr/lib/python3/dist-packages
module=$site/qvjson/_qvjson.abi3.so
fail() {
  echo "package python: $*" >&2
  exit 1
}
if [ -n "$unpacked" ]; then
  export PYTHONPATH=$site LD_LIBRARY_PATH=$lib
fi
export PYTHONDONTWRITEBYTECODE=1

[ -f "$module" ] || fail "no $module"
[ -z "$(readelf -d "$module" | grep -E 'R(UN)?PATH')" ] || fail "$module has a run path"
# The same file by another path counts: /lib is /usr/lib on a merged /usr.
found=$(ldd "$module" | sed -n 's/.*libqvjson[.]so[.]1 => \([^ ]*\).*/\1/p')
[ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$lib/libqvjson.so.1")" ] ||
  fail "$module does not find libqvjson.so.1 in the root: ${found:-not found}"

session=$(/usr/bin/python3 -c '
import importlib.metadata, os, sys, qvjson
assert os.path.realpath(qvjson.__file__).startswith(os.path.realpath(sys.argv[1])), qvjson.__file__
# The distribution metadata of the package, of its version.
assert importlib.metadata.version("qvjson") == qvjson.__version__, importlib.metadata.version("qvjson")
print(qvjson.job_state.text(1), qvjson.format_time(1370088000, 250000, 3), qvjson.library_version(),
      "metadata", importlib.metadata.version("qvjson"))
' "$site")
echo "python3-qvjson: $session"
/usr/bin/python3 "$root/tests/python/typed_user.py" >/dev/null || fail "the typed user program fails"
echo "python3-qvjson: the typed user program runs"
