# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.21)
# Fails unless every file that a release froze is as its release left it.
# SOURCE_DIR/abi/released.sha256, which `scripts/abi --release` appends to
# once per release, holds a line "SHA-256 TWO-SPACES WHAT" for each frozen
# thing of each release: its baseline abi/libqvjson-<version>.abi, its
# names abi/names-<version>.tsv and its section "## <version> (...)" of
# NEWS.md, written "NEWS.md#<version>".  Each release baseline and names
# file of abi/ must be listed there, so that none is written or replaced by
# hand.
#   cmake -DSOURCE_DIR=. -P check_frozen.cmake
# With -DRELEASE=<version> (scripts/abi --release) it appends the lines of
# that release instead, once.
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
set(list_file ${SOURCE_DIR}/abi/released.sha256)
set(list_name abi/released.sha256)
if(NOT EXISTS ${list_file} AND NOT DEFINED RELEASE)
  message(FATAL_ERROR "${list_name} is missing: restore it (git checkout -- ${list_name}); "
                      "scripts/abi --release writes it, and nothing else")
endif()
set(policy "a released version never changes: a change goes into the next version (HACKING.md, \
\"Making a release\")")

# The section of NEWS.md for a version: from its heading to the next one.
function(news_section version out)
  file(READ ${SOURCE_DIR}/NEWS.md news)
  string(REGEX REPLACE "([][+.*^$()|?\\\\])" "\\\\\\1" quoted ${version})
  string(REGEX MATCH "\n## ${quoted} \\([^\n]*\n" heading "${news}")
  if(heading STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(FIND "${news}" "${heading}" begin)
  string(SUBSTRING "${news}" ${begin} -1 rest)
  string(LENGTH "${heading}" heading_length)
  string(SUBSTRING "${rest}" ${heading_length} -1 after)
  string(FIND "${after}" "\n## " end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${after}" 0 ${end} after)
  endif()
  set(${out} "${heading}${after}" PARENT_SCOPE)
endfunction()

if(DEFINED RELEASE)
  if(NOT EXISTS ${list_file})
    file(WRITE ${list_file} "# The files of each release as it froze them; written by scripts/abi --release\n"
                            "# only, and checked by the test frozen_files (tests/abi/check_frozen.cmake).\n")
  endif()
  file(STRINGS ${list_file} lines REGEX "  NEWS\\.md#${RELEASE}$")
  if(NOT lines STREQUAL "")
    message(FATAL_ERROR "${list_name}: ${RELEASE} is frozen already")
  endif()
  news_section(${RELEASE} section)
  if(section STREQUAL "")
    message(FATAL_ERROR "NEWS.md: no section \"## ${RELEASE} (date)\" of the release")
  endif()
  set(add "")
  foreach(what abi/libqvjson-${RELEASE}.abi abi/names-${RELEASE}.tsv)
    file(SHA256 ${SOURCE_DIR}/${what} digest)
    string(APPEND add "${digest}  ${what}\n")
  endforeach()
  string(SHA256 digest "${section}")
  string(APPEND add "${digest}  NEWS.md#${RELEASE}\n")
  file(APPEND ${list_file} "${add}")
  message(STATUS "frozen: release ${RELEASE} in ${list_name}")
  return()
endif()

file(STRINGS ${list_file} lines)
set(problems "")
set(listed "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    string(APPEND problems "  ${list_name}: not a line \"SHA-256  FILE\": ${line}\n")
    continue()
  endif()
  set(digest ${CMAKE_MATCH_1})
  set(what ${CMAKE_MATCH_2})
  list(APPEND listed ${what})
  if(what MATCHES "^NEWS\\.md#(.+)$")
    set(version ${CMAKE_MATCH_1})
    news_section(${version} section)
    if(section STREQUAL "")
      string(APPEND problems "  NEWS.md: the section \"## ${version} (...)\" of release ${version} "
                             "is gone: restore it as it was released\n")
      continue()
    endif()
    string(SHA256 actual "${section}")
    if(NOT actual STREQUAL digest)
      string(APPEND problems
             "  NEWS.md: the section \"## ${version} (...)\" changed after release ${version} "
             "froze it (${list_name}): restore it (git diff NEWS.md shows what changed), and "
             "say a change in the section of the next version\n")
    endif()
  elseif(NOT EXISTS ${SOURCE_DIR}/${what})
    string(APPEND problems "  ${what}: frozen by a release (${list_name}) but missing: restore it "
                           "(git checkout -- ${what})\n")
  else()
    file(SHA256 ${SOURCE_DIR}/${what} actual)
    if(NOT actual STREQUAL digest)
      string(APPEND problems
             "  ${what}: changed after its release froze it (${list_name}): restore it "
             "(git checkout -- ${what} from the commit of the release); a change of the "
             "interface or of a name goes into the next version\n")
    endif()
  endif()
endforeach()

# Every release's files, and its NEWS section, listed.
file(GLOB released RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/abi/libqvjson-*.abi
     ${SOURCE_DIR}/abi/names-*.tsv)
foreach(file IN LISTS released)
  if(NOT file IN_LIST listed)
    string(APPEND problems "  ${file}: a release file that ${list_name} does not list: releases "
                           "are frozen by scripts/abi --release, never by hand\n")
  endif()
  if(file MATCHES "libqvjson-(.+)\\.abi$")
    set(version ${CMAKE_MATCH_1})
    if(NOT "NEWS.md#${version}" IN_LIST listed)
      string(APPEND problems "  ${list_name}: release ${version} has no line for its NEWS.md "
                             "section: scripts/abi --release writes it\n")
    endif()
  endif()
endforeach()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "Frozen files changed (${policy}):\n${problems}")
endif()
list(LENGTH listed count)
message(STATUS "frozen: ${count} things of the releases as they were released")
