# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.21)
# Fails unless the version script MAP keeps every released version node as
# its release left it, and the project version VERSION is not older than
# any node of MAP.  The released nodes are those of the release baselines
# ABI_DIR/libqvjson-<version>.abi, written by `scripts/abi --release`: each
# node there keeps exactly its names, and no node may appear at a version
# that was released without it.
#   cmake -DMAP=qvjson.map -DABI_DIR=abi -DVERSION=1.2.0 -P check_released.cmake
# scripts/abi runs it before it writes anything.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VersionScript.cmake)
qvjson_read_version_script(${MAP} names nodes)
get_filename_component(map_name ${MAP} NAME)

# QVJSON_1.2 is the node of version 1.2.0.
function(node_version node out)
  string(REGEX REPLACE "^[A-Z]+_" "" number ${node})
  string(REGEX MATCHALL "[0-9]+" parts ${number})
  list(LENGTH parts count)
  while(count LESS 3)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts "." number)
  set(${out} ${number} PARENT_SCOPE)
endfunction()

set(problems "")
set(policy "released interfaces never change (README.md, \"ABI and versions\")")

# Where new names go: the node of the project version while it is not
# released, else that of the next minor version, once the version is raised.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${VERSION})
if(EXISTS ${ABI_DIR}/libqvjson-${VERSION}.abi)
  math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
  set(new_names_go "QVJSON_${CMAKE_MATCH_1}.${next_minor}, with the version in project() of \
CMakeLists.txt raised to ${CMAKE_MATCH_1}.${next_minor}.0, since ${VERSION} is released")
else()
  set(new_names_go "QVJSON_${CMAKE_MATCH_1}.${CMAKE_MATCH_2}, the node of ${VERSION}")
endif()

foreach(node IN LISTS nodes)
  node_version(${node} since)
  if(since VERSION_GREATER VERSION)
    string(APPEND problems
           "  CMakeLists.txt: the project version is ${VERSION}, older than the node ${node} of "
           "${map_name}: raise the version in project() of CMakeLists.txt to ${since}, with its "
           "entries in NEWS.md and debian/changelog\n")
  endif()
  set(map_names_${node} "")
endforeach()
foreach(name IN LISTS names)
  list(APPEND map_names_${qvjson_node_of_${name}} ${name})
endforeach()

file(GLOB baselines ${ABI_DIR}/libqvjson-*.abi)
set(latest_release 0.0.0)
set(released_nodes "")
foreach(baseline IN LISTS baselines)
  get_filename_component(file ${baseline} NAME)
  string(REGEX MATCH "libqvjson-([0-9.]+)\\.abi$" _ ${file})
  set(release ${CMAKE_MATCH_1})
  if(release VERSION_GREATER latest_release)
    set(latest_release ${release})
  endif()
  file(STRINGS ${baseline} symbols REGEX "<elf-symbol name='[^']+'[^>]* version='QVJSON_[^']+'")
  set(release_nodes "")
  foreach(line IN LISTS symbols)
    string(REGEX MATCH "name='([^']+)'[^>]* version='([^']+)'" _ "${line}")
    set(name ${CMAKE_MATCH_1})
    set(node ${CMAKE_MATCH_2})
    if(NOT node IN_LIST release_nodes)
      list(APPEND release_nodes ${node})
      set(release_names_${node} "")
    endif()
    list(APPEND release_names_${node} ${name})
  endforeach()
  list(APPEND released_nodes ${release_nodes})
  foreach(node IN LISTS release_nodes)
    if(NOT node IN_LIST nodes)
      string(APPEND problems
             "  ${map_name}: the node ${node}, released with ${release} (abi/${file}), is gone: "
             "put it back with its names; ${policy}\n")
      continue()
    endif()
    foreach(name IN LISTS map_names_${node})
      if(NOT name IN_LIST release_names_${node})
        string(APPEND problems
               "  ${map_name}: ${name} is in ${node}, a node released with ${release} "
               "(abi/${file}) without it; ${policy}: put ${name} into ${new_names_go}\n")
      endif()
    endforeach()
    foreach(name IN LISTS release_names_${node})
      if(NOT name IN_LIST map_names_${node})
        if(DEFINED qvjson_node_of_${name})
          set(now "moved to ${qvjson_node_of_${name}}")
        else()
          set(now "no longer exported")
        endif()
        string(APPEND problems
               "  ${map_name}: ${name}, released at ${node} with ${release} (abi/${file}), is "
               "${now}; ${policy}: put it back into ${node}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES released_nodes)

# A node that no release has, at a version already released, would be a
# node added to a release after the fact.
foreach(node IN LISTS nodes)
  node_version(${node} since)
  if(NOT node IN_LIST released_nodes AND NOT since VERSION_GREATER latest_release)
    string(APPEND problems
           "  ${map_name}: the node ${node} is of version ${since}, and ${latest_release} is "
           "released without it: put its names into ${new_names_go}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${MAP}:\n${problems}")
endif()
list(LENGTH baselines count)
message(STATUS "${map_name}: every node of the ${count} releases in ${ABI_DIR} as released; "
               "no node newer than ${VERSION}")
