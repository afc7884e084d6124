#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a temporary prefix, then builds and runs two
# programs against that installation alone: a C++ one found through CMake's
# find_package(qvjson), a C99 one through pkg-config.  Each makes a round
# trip; so does the installed tool, a C99 program of the base library
# built with qvbase.pc, and, where the build makes it, the installed Python
# package with the interpreter it was built for, and its wheel built with pip
# against the prefix and tested in a virtual environment
# (tests/install/python_wheel.sh).  With STATIC_BUILD_DIR, a build of static libraries,
# that one is installed into the same prefix as well (as the Debian
# development package holds both): its archives export what the shared
# libraries export, the CMake package gives either on request and each
# consumer links the one asked for, `pkg-config --static` links a static
# program; and installed alone, the static build is what the package gives.
#   tests/install/consume.sh BUILD_DIR [STATIC_BUILD_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
static_build=""
[ $# -lt 2 ] || static_build=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Installs of one build tree into several prefixes at once: each gets a
# qvjson.pc and a qvbase.pc that name its own prefix.
for round in 1 2 3; do
  pids=()
  for n in 1 2 3 4; do
    cmake --install "$build" --prefix "$work/at-once/$n" >"$work/at-once.$n.log" 2>&1 &
    pids+=($!)
  done
  for n in 1 2 3 4; do
    wait "${pids[$((n - 1))]}" || { cat "$work/at-once.$n.log" >&2; echo "install: concurrent install $n failed" >&2; exit 1; }
    for pc in qvjson.pc qvbase.pc; do
      grep -qx "prefix=$work/at-once/$n" "$(find "$work/at-once/$n" -name $pc)" || {
        echo "install: the $pc of prefix $n names another prefix:" >&2
        cat "$(find "$work/at-once/$n" -name $pc)" >&2
        exit 1
      }
    done
    # The manual pages name the paths of their own installation, which hold
    # what the pages say.
    for named in "man1/qvjson.1 share/qvjson/qvjson.schema.json" "man3/libqvjson.3 share/doc/qvjson" \
      "man3/qvjson_codes.3 share/doc/qvjson"; do
      read -r page path <<<"$named"
      grep -F "$work/at-once/$n/$path" "$work/at-once/$n/share/man/$page" >/dev/null &&
        [ -e "$work/at-once/$n/$path" ] || {
        echo "install: $page of prefix $n does not name its $path, or it is not there:" >&2
        grep -F "$path" "$work/at-once/$n/share/man/$page" >&2
        exit 1
      }
    done
  done
  rm -rf "$work/at-once"
done
echo "four concurrent installs, three times: each qvjson.pc, qvbase.pc and manual page names its own prefix"

# The components: Runtime holds the shared objects and their SONAME links
# only; Tool the tool, its page and the JSON Schema it writes.
cmake --install "$build" --prefix "$work/runtime" --component Runtime >/dev/null
others=$(cd "$work/runtime" && find . \( -type f -o -type l \) ! -name 'lib*.so.*' | sort)
[ -z "$others" ] || { echo "install: the Runtime component holds more than shared objects: $others" >&2; exit 1; }
cmake --install "$build" --prefix "$work/tool" --component Tool >/dev/null
tool_files=$(cd "$work/tool" && find . -type f | sort | tr '\n' ' ')
[ "$tool_files" = "./bin/qvjson ./share/man/man1/qvjson.1 ./share/qvjson/qvjson.schema.json " ] ||
  { echo "install: the Tool component holds $tool_files" >&2; exit 1; }

# Python, where the build makes the package: the package alone.
python_files=""
# The interpreter the build took, and where it installs the package.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
python=$(cached QVJSON_PYTHON_EXECUTABLE)
python_dir=$(cached QVJSON_PYTHON_INSTALL_DIR)
if [ -f "$build/python/qvjson/_qvjson.abi3.so" ]; then
  cmake --install "$build" --prefix "$work/python" --component Python >/dev/null
  python_files=$(cd "$work/python" && find . -type f | sort | tr '\n' ' ')
  # The package and its distribution's metadata.
  expected=$(cd "$build/python" && find qvjson qvjson-*.dist-info -maxdepth 1 -type f ! -name '*.pyc' | sort |
    sed "s|^|./$python_dir/|" | tr '\n' ' ')
  [ "$python_files" = "$expected" ] ||
    { echo "install: the Python component holds $python_files, not $expected" >&2; exit 1; }
fi

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

pc=$(find "$prefix" -name qvjson.pc)
libdir=$(dirname "$(dirname "$pc")")
# Every header beside qvjson.h is public, and so is the generated version
# header.
headers=$(cd "$here/../../src/common/libqvjson" && ls ./*.h ./*.hpp | sed 's|^\./|include/|')
for file in $headers include/qvjson_version.h include/qvbase.h bin/qvjson share/man/man1/qvjson.1 \
  share/man/man3/libqvjson.3 share/man/man3/json_job_state_parse.3 share/qvjson/qvjson.schema.json; do
  [ -f "$prefix/$file" ] || { echo "install: $file is missing" >&2; exit 1; }
done
# The project's version, as the build has it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for library in qvjson qvbase; do
  # The development link names the SONAME link, which names the library of
  # the version that the library's pkg-config file gives.
  library_version=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion $library)
  [ "$(readlink "$libdir/lib$library.so")" = "lib$library.so.1" ] &&
    [ "$(readlink "$libdir/lib$library.so.1")" = "lib$library.so.$library_version" ] &&
    [ -f "$libdir/lib$library.so.$library_version" ] || {
    echo "install: lib$library.so and its links are not as expected in $libdir" >&2
    exit 1
  }
done
echo "installed under a temporary prefix: $(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')"

# The C++ consumer: nothing of the build tree, only the installed package.
cmake -S "$here" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DEXAMPLE="$examples/round_trip.cpp" >"$work/cmake.log" ||
  { cat "$work/cmake.log"; exit 1; }
grep -F "qvjson $version from $libdir/cmake/qvjson" "$work/cmake.log" >/dev/null ||
  { echo "find_package(qvjson) found another installation:" >&2; cat "$work/cmake.log"; exit 1; }
cmake --build "$work/cmake" >/dev/null
echo "find_package(qvjson), C++: $("$work/cmake/consumer")"

# The C99 consumer, compiled and linked with what pkg-config says.
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs qvjson)
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c99 -pedantic-errors -Wall -Wextra -Werror "$examples/round_trip.c" \
  -o "$work/consumer_c" $flags -Wl,-rpath,"$(pkg-config --variable=libdir qvjson)"
echo "pkg-config qvjson ($flags), C99: $("$work/consumer_c")"

echo "installed qvjson: $("$prefix/bin/qvjson" decode job_state Active)"

# The installed Python package, from the prefix alone: its module finds the
# prefix's libraries by its run path, and the tests' typed user program runs.
if [ -n "$python_files" ]; then
  site=$prefix/$python_dir
  found=$(ldd "$site/qvjson/_qvjson.abi3.so" | sed -n 's/.*libqvjson\.so\.1 => \([^ ]*\) .*/\1/p')
  [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$libdir/libqvjson.so.1")" ] || {
    echo "install: the Python module does not find the prefix's libqvjson.so.1:" >&2
    ldd "$site/qvjson/_qvjson.abi3.so" >&2
    exit 1
  }
  PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 "$python" "$here/../python/typed_user.py" >"$work/typed_user.out" ||
    { cat "$work/typed_user.out" >&2; echo "install: the typed user program fails" >&2; exit 1; }
  echo "installed Python package: $(PYTHONPATH=$site PYTHONDONTWRITEBYTECODE=1 "$python" -c \
    'import qvjson; print(qvjson.__file__, qvjson.job_state.text(1), qvjson.__version__)')"
  # Its metadata beside it.
  PYTHONPATH=$site "$python" -c 'import importlib.metadata as m, qvjson, sys; sys.exit(m.version("qvjson") != qvjson.__version__)' ||
    { echo "install: importlib.metadata gives no version or another for the installed package" >&2; exit 1; }
  # The wheel of the same source, built against this prefix with pip and
  # tested in a virtual environment.
  # The record doors' C driver of the build serves the differential test there.
  "$here/python_wheel.sh" "$prefix" "$python" "$build/tests/python/qvjson_record_driver"
fi

# needed PROGRAM: the libraries it needs from the loader, one line.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
flags=$(pkg-config --cflags --libs qvbase)
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c99 -pedantic-errors -Wall -Wextra -Werror "$here/base.c" -o "$work/base" $flags \
  -Wl,-rpath,"$libdir"
[ "$(needed "$work/base")" = "libc.so.6 libqvbase.so.1 " ] || {
  echo "install: the program of qvbase.pc needs $(needed "$work/base")" >&2
  exit 1
}
echo "pkg-config qvbase ($flags), C99: $("$work/base")"

[ -n "$static_build" ] || exit 0

# The second build adds its libraries and its targets file, and nothing
# else: its component Development, as the README says; every other file
# stays as it was.
snapshot() {
  local file
  (cd "$prefix" && find . \( -type f -o -type l \) | sort | while read -r file; do
    if [ -L "$file" ]; then echo "$file -> $(readlink "$file")"; else echo "$file $(cksum <"$file")"; fi
  done)
}
snapshot >"$work/before"
cmake --install "$static_build" --prefix "$prefix" --component Development >/dev/null
snapshot >"$work/after"
added=$(comm -13 "$work/before" "$work/after" | awk '{ print $1 }' | sort | tr '\n' ' ')
removed=$(comm -23 "$work/before" "$work/after" | awk '{ print $1 }' | tr '\n' ' ')
rel_lib=./${libdir#"$prefix"/}
expected="$rel_lib/cmake/qvjson/qvjsonStaticTargets-$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$static_build/CMakeCache.txt" | tr 'A-Z' 'a-z').cmake $rel_lib/cmake/qvjson/qvjsonStaticTargets.cmake $rel_lib/libqvbase.a $rel_lib/libqvjson.a "
[ "$added" = "$expected" ] && [ -z "$removed" ] || {
  echo "install: the static build's component Development changed $added${removed:+and }$removed, not only $expected" >&2
  exit 1
}
echo "the static build's component Development installed into the same prefix adds $added"
# The README's table of installed files is what both builds installed.
"$here/check_installed.sh" "$here/../../README.md" "$prefix" "${libdir#"$prefix"/}"
# The public names of an archive: its defined global symbols of default
# visibility, which a shared library or program that takes it in exports.
archive_names() { readelf -sW "$1" | awk '($5 == "GLOBAL" || $5 == "WEAK") && $6 == "DEFAULT" && $7 != "UND" { print $8 }' | sort -u; }
shared_names() { nm -D --defined-only "$1" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort -u; }
for library in qvjson qvbase; do
  [ -f "$libdir/lib$library.a" ] || { echo "install: lib$library.a is missing in $libdir" >&2; exit 1; }
  if ! diff <(archive_names "$libdir/lib$library.a") <(shared_names "$libdir/lib$library.so") >"$work/names.diff"; then
    echo "install: lib$library.a and lib$library.so make other names public (<: the archive, >: the shared object):" >&2
    cat "$work/names.diff" >&2
    exit 1
  fi
done
echo "static libraries beside the shared ones: each archive makes public the names the shared library exports"

# The static C99 consumer: linked -static, it needs no library at run time.
flags=$(pkg-config --static --cflags --libs qvjson)
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c99 -pedantic-errors -Wall -Wextra -Werror -static "$examples/round_trip.c" \
  -o "$work/consumer_static" $flags
[ -z "$(needed "$work/consumer_static")" ] ||
  { echo "install: the static consumer needs $(needed "$work/consumer_static")" >&2; exit 1; }
echo "pkg-config --static qvjson ($flags), C99, -static: $("$work/consumer_static")"

# The CMake package's choice: prefix, the setting of the consumer, and what
# it must link: the shared libraries, the static ones, or none (not found).
cmake --install "$static_build" --prefix "$work/static-only" >/dev/null
while read -r where setting expected; do
  [ "$where" = both ] && at=$prefix || at=$work/static-only
  dir=$work/choice-$where-${setting#-D}
  args=(-S "$here" -B "$dir" -DCMAKE_PREFIX_PATH="$at" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DEXAMPLE="$examples/round_trip.cpp")
  [ "$setting" = - ] || args+=("$setting")
  if ! cmake "${args[@]}" >"$dir.log" 2>&1; then
    if [ "$expected" = none ] && grep -F "the shared libraries of qvjson are not installed" "$dir.log" >/dev/null; then
      echo "find_package(qvjson), $where installed, $setting: not found, as it should be"
      continue
    fi
    cat "$dir.log" >&2
    echo "install: find_package(qvjson), $where installed, $setting: expected $expected" >&2
    exit 1
  fi
  [ "$expected" != none ] || { echo "install: $where installed, $setting found qvjson" >&2; exit 1; }
  cmake --build "$dir" >/dev/null
  libraries=$(needed "$dir/consumer")
  case $expected:$libraries in
    shared:*libqvjson.so.1*) ;;
    static:*libqv*) echo "install: $where, $setting: the static consumer needs $libraries" >&2; exit 1 ;;
    static:*) ;;
    *) echo "install: $where, $setting: expected $expected, the consumer needs $libraries" >&2; exit 1 ;;
  esac
  echo "find_package(qvjson), $where installed, $setting: $expected: $("$dir/consumer")"
done <<'CASES'
both - shared
both -Dqvjson_SHARED_LIBS=OFF static
both -Dqvjson_SHARED_LIBS=ON shared
static-only - static
static-only -Dqvjson_SHARED_LIBS=ON none
CASES

# The components, in the prefix of both and in that of the static libraries
# alone: what each request gives, or the package's reason for refusing it.
while IFS='|' read -r where components optional expected; do
  [ "$where" = both ] && at=$prefix || at=$work/static-only
  dir=$work/components-$where-${components//;/-}-${optional//;/-}
  cmake -S "$here/components" -B "$dir" -DCMAKE_PREFIX_PATH="$at" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
    "-DCOMPONENTS=$components" "-DOPTIONAL=$optional" >"$dir.log" 2>&1 || true
  grep -F -- "$expected" "$dir.log" >/dev/null || {
    cat "$dir.log" >&2
    echo "install: $where installed, find_package(qvjson COMPONENTS $components OPTIONAL_COMPONENTS $optional):" \
      "expected $expected" >&2
    exit 1
  }
  echo "find_package(qvjson COMPONENTS $components OPTIONAL_COMPONENTS $optional), $where installed: $expected"
done <<'CASES'
both|static||qvjson_LIBRARY_TYPE=STATIC static=TRUE
both|shared||qvjson_LIBRARY_TYPE=SHARED shared=TRUE
both|static;shared||ask for the component shared or static, not both
both|dynamic||qvjson has the components shared and static, not dynamic
both||dynamic|qvjson_LIBRARY_TYPE=SHARED dynamic=FALSE
both|static|dynamic|qvjson_LIBRARY_TYPE=STATIC static=TRUE dynamic=FALSE
both||static|qvjson_LIBRARY_TYPE=STATIC static=TRUE
both|shared|static|qvjson_LIBRARY_TYPE=SHARED shared=TRUE static=FALSE
static-only||shared|qvjson_LIBRARY_TYPE=STATIC shared=FALSE
static-only|shared||the shared libraries of qvjson are not installed
CASES
