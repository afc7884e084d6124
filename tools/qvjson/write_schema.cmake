# SPDX-License-Identifier: MIT
# Writes the output of `TOOL schema` into OUTPUT; fails where the tool does.
# EMULATOR, where set, runs the tool: a list whose elements are separated by
# "|" (CMAKE_CROSSCOMPILING_EMULATOR of a cross build).
#   cmake -DTOOL=... -DOUTPUT=... [-DEMULATOR=...] -P write_schema.cmake
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${TOOL} schema OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.new)
  message(FATAL_ERROR "${EMULATOR} ${TOOL} schema failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
