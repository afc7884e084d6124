# SPDX-License-Identifier: MIT
# The schema of a cross build without an emulator: a build of the same
# sources for the build machine, in BINARY_DIR, with its compilers C and CXX
# and its own jansson, writes the schema as a native build does, and it is
# copied into OUTPUT.  No program of the target runs.  The environment of
# the cross build (its flags and pkg-config's search path, which name the
# target) is left out.
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DOUTPUT=... -DC=cc -DCXX=c++ -P native_schema.cmake
set(clean_environment ${CMAKE_COMMAND} -E env --unset=CFLAGS --unset=CXXFLAGS --unset=CPPFLAGS --unset=LDFLAGS
                      --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH --unset=PKG_CONFIG_SYSROOT_DIR
                      --unset=DESTDIR --unset=CMAKE_TOOLCHAIN_FILE)
execute_process(COMMAND ${clean_environment} ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
                        -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=${C} -DCMAKE_CXX_COMPILER=${CXX}
                        -DQVJSON_BUILD_TESTS=OFF -DQVJSON_BUILD_EXAMPLES=OFF -DQVJSON_INSTALL=OFF
                OUTPUT_FILE ${BINARY_DIR}.log ERROR_FILE ${BINARY_DIR}.log RESULT_VARIABLE status)
if(status EQUAL 0)
  execute_process(COMMAND ${clean_environment} ${CMAKE_COMMAND} --build ${BINARY_DIR} --target qvjson_schema
                  OUTPUT_FILE ${BINARY_DIR}.log ERROR_FILE ${BINARY_DIR}.log RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  file(READ ${BINARY_DIR}.log log)
  message(FATAL_ERROR "${log}\nThe build for the build machine (${C}, ${CXX}) in ${BINARY_DIR} failed: ${status}")
endif()
file(COPY_FILE ${BINARY_DIR}/qvjson.schema.json ${OUTPUT})
