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

# qvjson_shared_library(target): the options every shared library of the
# project links with: hidden symbols unless exported by name, no C++ runtime,
# no undefined references left to the loader.
function(qvjson_shared_library target version_script)
  set_target_properties(${target} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    # The code uses only the C library, so it links as C: no libstdc++.
    LINKER_LANGUAGE C
    LINK_DEPENDS ${version_script})
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${version_script} -Wl,-z,relro -Wl,-z,now -Wl,--as-needed)
  # Clang leaves the sanitizer runtimes out of shared libraries, to be found
  # in the executable, so only other builds can insist on no undefined names.
  if(NOT (QVJSON_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()
