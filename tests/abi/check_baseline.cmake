# SPDX-License-Identifier: MIT
cmake_policy(VERSION 3.21)
# Fails unless abidiff finds the ABI of LIBRARY the same as its working
# baseline BASELINE, and then says what to do: a change on purpose is
# committed with the baseline that scripts/abi --update writes.
#   cmake -DABIDIFF=abidiff -DBASELINE=abi/libqvjson.abi -DLIBRARY=lib.so -P check_baseline.cmake
execute_process(COMMAND ${ABIDIFF} --no-show-locs ${BASELINE} ${LIBRARY}
                OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  get_filename_component(file ${BASELINE} NAME)
  get_filename_component(library ${LIBRARY} NAME)
  message(FATAL_ERROR
          "${library} differs from its baseline abi/${file} (abidiff exits with ${status}):\n"
          "${report}${errors}\n"
          "If the change is on purpose, run scripts/abi --update and commit abi/${file} and "
          "the symbols file it refreshes with the change; otherwise undo the change to the "
          "interface.")
endif()
message(STATUS "${LIBRARY} has the ABI of ${BASELINE}")
