# SPDX-License-Identifier: MIT
# Fails unless the newest entries of NEWS.md and debian/changelog name the
# project version VERSION, and says which file is behind: an entry newer
# than the project version means that project() in CMakeLists.txt was not
# raised.  Also that debian/control names the Python minimum of
# cmake/python-minimum.
#   cmake -DVERSION=1.0.0 -DSOURCE_DIR=... -P check_versions.cmake
file(STRINGS ${SOURCE_DIR}/NEWS.md news REGEX "^## ")
list(GET news 0 news)
file(STRINGS ${SOURCE_DIR}/debian/changelog changelog LIMIT_COUNT 1)
# file(STRINGS) escapes the semicolon of "unstable; urgency=medium" as a list's.
string(REPLACE "\\;" ";" changelog "${changelog}")
set(problems "")
function(check file entry_variable version)
  if(version STREQUAL VERSION)
    return()
  endif()
  if(version AND version VERSION_GREATER VERSION)
    set(fix "raise the version in project() of CMakeLists.txt to ${version}")
  else()
    set(fix "add the entry of ${VERSION} at the top of ${file}")
  endif()
  set(problems "${problems}  ${file} begins with \"${${entry_variable}}\": ${fix}\n" PARENT_SCOPE)
endfunction()
string(REGEX MATCH "^## ([0-9.]+)" _ "${news}")
check(NEWS.md news "${CMAKE_MATCH_1}")
string(REGEX MATCH "^[a-z0-9.+-]+ \\(([0-9.]+)\\) " _ "${changelog}")
check(debian/changelog changelog "${CMAKE_MATCH_1}")
# The Python minimum of cmake/python-minimum, as debian/control says it.
file(STRINGS ${SOURCE_DIR}/cmake/python-minimum python_minimum REGEX "^[0-9]" LIMIT_COUNT 1)
file(READ ${SOURCE_DIR}/debian/control control)
foreach(said "X-Python3-Version: >= ${python_minimum}\n" "every Python 3 from ${python_minimum} on")
  string(FIND "${control}" "${said}" at)
  if(at EQUAL -1)
    string(STRIP "${said}" said)
    set(problems "${problems}  debian/control does not say \"${said}\": the Python minimum is cmake/python-minimum's\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "the project version (project() in CMakeLists.txt) is ${VERSION} and the "
                      "Python minimum (cmake/python-minimum) ${python_minimum}, but:\n${problems}")
endif()
message(STATUS "NEWS.md and debian/changelog are at ${VERSION}; debian/control serves Python ${python_minimum} on")
