# SPDX-License-Identifier: MIT
# qvjson_read_version_script(FILE NAMES NODES): the names that a version
# script exports, from every node, in the order of the script, into NAMES;
# its nodes, oldest first, into NODES; and for each name the variable
# qvjson_node_of_<name> set to its node, all in the caller's scope.  The
# script's form: NODE { global: name; ... [local: *;] } [PARENT]; ...
cmake_policy(VERSION 3.21)
function(qvjson_read_version_script file names_var nodes_var)
  file(READ ${file} script)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" script "${script}")
  string(REGEX REPLACE "#[^\n]*" "" script "${script}")
  # A list cannot hold the script's semicolons: commas stand for them.
  string(REPLACE ";" "," script "${script}")
  string(REGEX MATCHALL "[A-Za-z0-9_.]+[ \t\n]*{[^}]*}[^,]*," blocks "${script}")
  if(NOT blocks)
    message(FATAL_ERROR "${file}: no named version node")
  endif()
  set(names "")
  set(nodes "")
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "^([A-Za-z0-9_.]+)[ \t\n]*{([^}]*)}" _ "${block}")
    set(node ${CMAKE_MATCH_1})
    set(body "${CMAKE_MATCH_2}")
    list(APPEND nodes ${node})
    string(REGEX REPLACE ".*global:" "" body "${body}")
    string(REGEX REPLACE "local:.*" "" body "${body}")
    string(REGEX REPLACE "[ \t\n]" "" body "${body}")
    string(REPLACE "," " " body "${body}")
    separate_arguments(node_names UNIX_COMMAND "${body}")
    foreach(name IN LISTS node_names)
      if(name IN_LIST names)
        message(FATAL_ERROR "${file}: ${name} is exported twice")
      endif()
      list(APPEND names ${name})
      set(qvjson_node_of_${name} ${node} PARENT_SCOPE)
    endforeach()
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${nodes_var} "${nodes}" PARENT_SCOPE)
endfunction()

# Run as a script, it prints "name node" for each exported name, for the
# shell scripts that need the list:
#   cmake -DVERSION_SCRIPT=qvjson.map -P cmake/VersionScript.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qvjson_read_version_script(${VERSION_SCRIPT} names nodes)
  foreach(name IN LISTS names)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${name} ${qvjson_node_of_${name}}")
  endforeach()
endif()
