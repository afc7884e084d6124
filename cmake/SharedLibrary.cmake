# SPDX-License-Identifier: MIT
# qvjson_shared_library(target version_script): the link policy of every
# shared library of the project: hidden symbols unless the version script
# exports them by name, no C++ runtime, and no undefined reference left to the
# loader, except where sanitizers are built in.
# qvjson_library(target version_script): that policy for a shared library; for
# a static archive (BUILD_SHARED_LIBS OFF), where no version script applies,
# the same compilation: hidden symbols unless the headers mark them public,
# so that a shared library or program that takes the archive in exports no
# internal name, and no C++ runtime.

# Sanitizers may come from QVJSON_SANITIZE, the fuzz build, or flags set from
# outside, as fuzzing services and distributions set them; their runtimes
# may be left for the executable to bring (clang does so), which -z defs
# would refuse.
set(qvjson_flags_seen "${QVJSON_SANITIZE} ${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS}")
foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES CMAKE_BUILD_TYPE)
  string(TOUPPER "${config}" config)
  string(APPEND qvjson_flags_seen
         " ${CMAKE_C_FLAGS_${config}} ${CMAKE_CXX_FLAGS_${config}} ${CMAKE_SHARED_LINKER_FLAGS_${config}}")
endforeach()
get_directory_property(qvjson_directory_options COMPILE_OPTIONS)
get_directory_property(qvjson_directory_link_options LINK_OPTIONS)
string(APPEND qvjson_flags_seen " ${qvjson_directory_options} ${qvjson_directory_link_options}")
if(QVJSON_SANITIZE OR QVJSON_FUZZ OR qvjson_flags_seen MATCHES "-fsanitize")
  set(QVJSON_SANITIZED ON)
else()
  set(QVJSON_SANITIZED OFF)
endif()
unset(qvjson_flags_seen)
unset(qvjson_directory_options)
unset(qvjson_directory_link_options)

# The compilation common to both kinds of library.  The warning set is taken
# as options, not as a link to qvjson_warnings, which an archive would pass
# on to its consumers as an empty $<LINK_ONLY:> in its exported link
# interface.
function(qvjson_compile_library target)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    # The code uses only the C library, so it links as C: no libstdc++.
    LINKER_LANGUAGE C)
  target_compile_options(${target} PRIVATE
    $<TARGET_PROPERTY:qvjson_warnings,INTERFACE_COMPILE_OPTIONS>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
endfunction()

function(qvjson_library target version_script)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    qvjson_compile_library(${target})
    # The hardening's compile options only: an archive's link dependencies
    # reach every program linked with it, and its link options would too.
    target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:qvjson_hardening,INTERFACE_COMPILE_OPTIONS>)
  else()
    qvjson_shared_library(${target} ${version_script})
  endif()
endfunction()

function(qvjson_shared_library target version_script)
  qvjson_compile_library(${target})
  set_target_properties(${target} PROPERTIES LINK_DEPENDS ${version_script})
  target_link_options(${target} PRIVATE -Wl,--version-script=${version_script} -Wl,--as-needed)
  if(NOT QVJSON_SANITIZED)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  target_link_libraries(${target} PRIVATE qvjson_hardening)
endfunction()
