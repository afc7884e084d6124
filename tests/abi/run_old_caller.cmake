# SPDX-License-Identifier: MIT
# Runs PROGRAM, linked against an older build OLD of libqvjson, with the
# loader pointed at the directory of the current library NEW only.  Fails
# unless NEW has versioned symbols, the program's references to the library
# carry the version node NODE (none where NODE is empty: OLD is a build
# from before the symbols had versions), and the program succeeds.
function(dynamic_symbols file out)
  execute_process(COMMAND ${NM} -D --with-symbol-versions ${file} OUTPUT_VARIABLE table
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${file}")
  endif()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

dynamic_symbols(${OLD} old)
dynamic_symbols(${NEW} new)
dynamic_symbols(${PROGRAM} program)
if(NOT new MATCHES "json_job_state@@")
  message(FATAL_ERROR "${NEW} has no versioned symbols")
endif()
if(NODE)
  string(REGEX MATCHALL "[A-Za-z_]+@QVJSON_[0-9.]+" references "${program}")
  foreach(reference IN LISTS references)
    if(NOT reference MATCHES "@${NODE}$")
      message(FATAL_ERROR "${PROGRAM} refers to ${reference}, not only to names at ${NODE}")
    endif()
  endforeach()
  if(NOT program MATCHES " U json_job_state@${NODE}\n")
    message(FATAL_ERROR "${PROGRAM} does not refer to json_job_state@${NODE}:\n${program}")
  endif()
else()
  if(old MATCHES "json_job_state@")
    message(FATAL_ERROR "${OLD} has versioned symbols:\n${old}")
  endif()
  if(NOT program MATCHES " U json_job_state\n" OR program MATCHES "(json_|CLTcstr|SLTcstr)[A-Za-z_]*@QV")
    message(FATAL_ERROR "${PROGRAM} does not refer to the library without versions:\n${program}")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBRARY_PATH} ${PROGRAM}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed against the current library (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
