# SPDX-License-Identifier: MIT
# Writes the output of `TOOL schema` into OUTPUT; fails where the tool does.
#   cmake -DTOOL=... -DOUTPUT=... -P write_schema.cmake
execute_process(COMMAND ${TOOL} schema OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "${TOOL} schema failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
