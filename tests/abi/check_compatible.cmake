# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.21)
# Fails unless abidiff finds LIBRARY compatible with the released baseline
# BASELINE: every function and variable of the release still there and
# unchanged; added ones are allowed.
#   cmake -DABIDIFF=abidiff -DBASELINE=abi/libqvjson-1.0.0.abi -DLIBRARY=lib.so -P check_compatible.cmake
execute_process(COMMAND ${ABIDIFF} --no-show-locs ${BASELINE} ${LIBRARY}
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
# abidiff's status is a bit set: 1 an error, 2 a usage error, 4 a change,
# 8 an incompatible change.
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff failed: ${status}\n${errors}")
endif()
math(EXPR failing "${status} & 11")
set(problems "")
if(NOT failing EQUAL 0)
  string(APPEND problems "  abidiff exits with ${status}\n")
endif()
foreach(family Functions Variables)
  if(report MATCHES "${family} changes summary: ([0-9]+) Removed, ([0-9]+) Changed")
    if(NOT CMAKE_MATCH_1 EQUAL 0 OR NOT CMAKE_MATCH_2 EQUAL 0)
      string(APPEND problems "  ${family}: ${CMAKE_MATCH_1} removed, ${CMAKE_MATCH_2} changed\n")
    endif()
  endif()
endforeach()
if(report MATCHES "[1-9][0-9]* (Removed|Changed)[^\n]*[Ss]ymbols")
  string(APPEND problems "  symbols without debug information removed or changed\n")
endif()
if(problems)
  message(FATAL_ERROR "${LIBRARY} is not compatible with ${BASELINE}:\n${problems}\n${report}${errors}")
endif()
message(STATUS "compatible with ${BASELINE}:\n${report}")
