# SPDX-License-Identifier: MIT
# Runs PROGRAM, linked against the unversioned library OLD, with the loader
# pointed at the directory of the versioned library NEW only.  Fails unless
# OLD has no version nodes, NEW has them, the program's references to the
# library carry no version, and the program succeeds.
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
if(old MATCHES "json_job_state@")
  message(FATAL_ERROR "${OLD} has versioned symbols:\n${old}")
endif()
if(NOT new MATCHES "json_job_state@@")
  message(FATAL_ERROR "${NEW} has no versioned symbols")
endif()
if(NOT program MATCHES " U json_job_state\n" OR program MATCHES "(json_|CLTcstr|SLTcstr)[A-Za-z_]*@QV")
  message(FATAL_ERROR "${PROGRAM} does not refer to the library without versions:\n${program}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LIBRARY_PATH} ${PROGRAM}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed against the versioned library (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
