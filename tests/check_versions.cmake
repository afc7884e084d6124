# SPDX-License-Identifier: MIT
# Fails unless the newest entries of NEWS.md and debian/changelog name the
# project version VERSION.
#   cmake -DVERSION=1.0.0 -DSOURCE_DIR=... -P check_versions.cmake
file(STRINGS ${SOURCE_DIR}/NEWS.md news REGEX "^## ")
list(GET news 0 news)
file(STRINGS ${SOURCE_DIR}/debian/changelog changelog LIMIT_COUNT 1)
set(problems "")
if(NOT news MATCHES "^## ${VERSION}( |$)")
  string(APPEND problems "  NEWS.md begins with \"${news}\"\n")
endif()
if(NOT changelog MATCHES "^[a-z0-9.+-]+ \\(${VERSION}\\) ")
  string(APPEND problems "  debian/changelog begins with \"${changelog}\"\n")
endif()
if(problems)
  message(FATAL_ERROR "the project version is ${VERSION}, but:\n${problems}")
endif()
message(STATUS "NEWS.md and debian/changelog are at ${VERSION}")
