# SPDX-License-Identifier: MIT
"""The compiled module of the Python package qvjson, built by setuptools
against an installed libqvjson that pkg-config finds (PKG_CONFIG_PATH for
one under a prefix of its own), for the stable ABI of the oldest Python the
package serves: one wheel, tagged cp3X-abi3, for every Python 3 from there.
The library must be of this source's version, which the package's files
follow.  Where the library is not in a directory the loader searches, the
module finds it by a run path.  The stub of the kinds is written from the
built package, as the CMake build writes it.

It is hardened as the CMake build hardens its objects, with the flags of
cmake/Hardening.cmake that the compiler takes; the wheel's test holds the
module to tests/install/check_hardening.sh.  The package's other metadata is
pyproject.toml's."""

from __future__ import annotations

import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.abspath(__file__))


def read(*path: str) -> str:
    with open(os.path.join(ROOT, *path), encoding="utf-8") as f:
        return f.read()


# The oldest Python: cmake/python-minimum, the build's one place of it.
MINIMUM = tuple(
    int(part)
    for part in next(line for line in read("cmake", "python-minimum").splitlines() if line[:1].isdigit())
    .strip()
    .split(".")
)
if sys.version_info[:2] < MINIMUM:
    sys.exit(
        "qvjson needs Python %d.%d or later; this is Python %d.%d" % (MINIMUM + sys.version_info[:2])
    )

from setuptools import Extension, setup  # noqa: E402
from setuptools.command.build_ext import build_ext  # noqa: E402
from setuptools.errors import CompileError  # noqa: E402

# The version: project() of CMakeLists.txt, the project's one place of it.
VERSION = re.search(r"project\(qvjson\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", read("CMakeLists.txt"))
if VERSION is None:
    sys.exit("setup.py: CMakeLists.txt has no project(qvjson VERSION x.y.z)")
VERSION_TEXT = VERSION.group(1)

# Where setuptools builds, away from the CMake builds beside it in build/.
BUILD = os.path.join("build", "python-setuptools")


def pkg_config(*args: str) -> str:
    try:
        run = subprocess.run(["pkg-config", *args], capture_output=True, text=True, check=False)
    except FileNotFoundError:
        sys.exit("setup.py: pkg-config is not installed (apt install pkgconf)")
    if run.returncode != 0:
        sys.exit(
            "setup.py: pkg-config does not find libqvjson (%s): install libqvjson-dev, or point "
            "PKG_CONFIG_PATH at the lib/pkgconfig of the prefix it is installed under"
            % (run.stderr.strip() or "pkg-config " + " ".join(args))
        )
    return run.stdout.strip()


def library() -> dict[str, list[str]]:
    found = pkg_config("--modversion", "qvjson")
    if found != VERSION_TEXT:
        sys.exit(
            f"setup.py: this is qvjson {VERSION_TEXT}, but pkg-config finds libqvjson {found} "
            f"(in {pkg_config('--variable=libdir', 'qvjson')}): install libqvjson {VERSION_TEXT}, "
            "or point PKG_CONFIG_PATH at the lib/pkgconfig of the prefix it is installed under"
        )
    flags = shlex.split(pkg_config("--cflags", "--libs", "qvjson", "qvbase"))
    libdir = pkg_config("--variable=libdir", "qvjson")
    searched = {"/lib", "/usr/lib", "/lib64", "/usr/lib64"}
    multiarch = getattr(sys.implementation, "_multiarch", "")
    if multiarch:
        searched |= {f"/lib/{multiarch}", f"/usr/lib/{multiarch}"}
    return {
        "include_dirs": [flag[2:] for flag in flags if flag.startswith("-I")],
        "library_dirs": [flag[2:] for flag in flags if flag.startswith("-L")],
        "libraries": [flag[2:] for flag in flags if flag.startswith("-l")] + ["m"],
        "runtime_library_dirs": [] if os.path.normpath(libdir) in searched else [libdir],
    }


# cmake/Hardening.cmake's flags, each where the compiler takes it.
HARDENING_COMPILE = ["-fstack-protector-strong", "-fstack-clash-protection", "-fcf-protection",
                     "-U_FORTIFY_SOURCE", "-D_FORTIFY_SOURCE=2"]  # fmt: skip
HARDENING_LINK = ["-Wl,-z,relro", "-Wl,-z,now"]


def taken(compiler: object, flag: str) -> bool:
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "flag.c")
        with open(source, "w", encoding="ascii") as f:
            f.write("int main(void) { return 0; }\n")
        try:
            compiler.compile([source], output_dir=work, extra_postargs=[flag, "-Werror"])  # type: ignore[attr-defined]
        except CompileError:
            return False
    return True


class BuildExt(build_ext):
    """Builds the module against the library pkg-config finds, asked only
    now (a source distribution needs no library), then writes the stub of
    the kinds from the package as built, beside it."""

    def build_extensions(self) -> None:
        flags = library()
        flags["extra_compile_args"] = [flag for flag in HARDENING_COMPILE if taken(self.compiler, flag)]
        flags["extra_link_args"] = HARDENING_LINK
        for extension in self.extensions:
            for name, values in flags.items():
                getattr(extension, name).extend(values)
        super().build_extensions()

    def run(self) -> None:
        super().run()
        built = os.path.join(ROOT, "python") if self.inplace else self.build_lib
        stub = os.path.join(built, "qvjson", "_kinds.pyi")
        writer = os.path.join(ROOT, "python", "write_kinds_stub.py")
        env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
        subprocess.run([sys.executable, writer, built, stub], check=True, env=env)


limited_api = "0x%02X%02X0000" % MINIMUM
abi_tag = "cp%d%d" % MINIMUM
os.makedirs(os.path.join(ROOT, BUILD), exist_ok=True)

setup(
    version=VERSION_TEXT,
    python_requires=">=%d.%d" % MINIMUM,
    ext_modules=[
        Extension(
            "qvjson._qvjson",
            sources=["python/_qvjson.c"],
            # The source tree's internal headers: the limits the library and the
            # module share (qvlimits.h), which are not installed.
            include_dirs=["src/common/include"],
            define_macros=[("Py_LIMITED_API", limited_api)],
            extra_compile_args=["-fvisibility=hidden"],
            py_limited_api=True,
        )
    ],
    packages=["qvjson"],
    package_dir={"": "python"},
    package_data={"qvjson": ["py.typed", "*.pyi"]},
    license_files=["LICENSE"],
    cmdclass={"build_ext": BuildExt},
    options={
        "bdist_wheel": {"py_limited_api": abi_tag},
        "build": {"build_base": BUILD},
        "egg_info": {"egg_base": BUILD},
    },
)
