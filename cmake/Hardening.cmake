# SPDX-License-Identifier: MIT
# qvjson_hardening: the hardening options of the project's own programs and
# libraries, linked PRIVATE so that nothing reaches a parent project or a
# consumer: the strong stack protector and stack clash protection, fortified
# C library calls where the code is optimised, control-flow protection where
# the compiler has it, and read-only relocations bound at load time (the tool
# also as PIE).
add_library(qvjson_hardening INTERFACE)
if(NOT QVJSON_HARDENING)
  return()
endif()

include(CheckCCompilerFlag)
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)
check_c_compiler_flag(-fstack-protector-strong QVJSON_HAVE_STACK_PROTECTOR_STRONG)
check_c_compiler_flag(-fstack-clash-protection QVJSON_HAVE_STACK_CLASH_PROTECTION)
check_c_compiler_flag(-fcf-protection QVJSON_HAVE_CF_PROTECTION)
if(QVJSON_HAVE_STACK_PROTECTOR_STRONG)
  target_compile_options(qvjson_hardening INTERFACE -fstack-protector-strong)
endif()
if(QVJSON_HAVE_STACK_CLASH_PROTECTION)
  target_compile_options(qvjson_hardening INTERFACE -fstack-clash-protection)
endif()
if(QVJSON_HAVE_CF_PROTECTION)
  target_compile_options(qvjson_hardening INTERFACE -fcf-protection)
endif()

# _FORTIFY_SOURCE works only with optimisation, and a level chosen in the
# flags (as distributions choose it) stands.  -U first: some compilers define
# it themselves, and a second definition would be a warning.
set(qvjson_flags "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS}")
if(NOT qvjson_flags MATCHES "_FORTIFY_SOURCE")
  set(qvjson_fortify -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  get_property(qvjson_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(qvjson_multi_config)
    target_compile_options(qvjson_hardening INTERFACE "$<$<NOT:$<CONFIG:Debug>>:${qvjson_fortify}>")
  else()
    # The last -O of the flags decides, as it does for the compiler.
    string(TOUPPER "${CMAKE_BUILD_TYPE}" qvjson_config)
    string(REGEX MATCHALL "-O[^ ]*" qvjson_levels
           "${qvjson_flags} ${CMAKE_C_FLAGS_${qvjson_config}} ${CMAKE_CXX_FLAGS_${qvjson_config}}")
    list(POP_BACK qvjson_levels qvjson_level)
    if(qvjson_level AND NOT qvjson_level STREQUAL "-O0")
      target_compile_options(qvjson_hardening INTERFACE ${qvjson_fortify})
    endif()
  endif()
endif()

target_link_options(qvjson_hardening INTERFACE -Wl,-z,relro -Wl,-z,now)
