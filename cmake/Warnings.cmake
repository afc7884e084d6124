# SPDX-License-Identifier: MIT
# qvjson_warnings: the warning set every target of the project compiles with.
add_library(qvjson_warnings INTERFACE)
target_compile_options(qvjson_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-qual
  -Wformat=2 -Wundef -Wmissing-declarations -Wnull-dereference -Wdouble-promotion
  $<$<COMPILE_LANGUAGE:C>:-Wstrict-prototypes -Wmissing-prototypes>
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Wuseless-cast -Wnon-virtual-dtor
                            -Woverloaded-virtual -Wzero-as-null-pointer-constant>)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Clang does not know -Wuseless-cast.
  target_compile_options(qvjson_warnings INTERFACE -Wno-unknown-warning-option)
endif()
if(QVJSON_WERROR)
  target_compile_options(qvjson_warnings INTERFACE -Werror)
endif()
