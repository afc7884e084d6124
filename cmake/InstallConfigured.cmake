# SPDX-License-Identifier: MIT
# Files that name where they are installed (the pkg-config files, the
# manual pages), written in two steps: the template's @-variables are filled
# in at configuration, except those of the installed paths, which are left
# for the second step:
#   @QVJSON_PREFIX@         the installation prefix
#   @QVJSON_FULL_DATADIR@   the absolute CMAKE_INSTALL_DATADIR
#   @QVJSON_FULL_DOCDIR@    the absolute CMAKE_INSTALL_DOCDIR
# The second step fills them in for the configured prefix (a copy in the
# build tree), or at installation time for the prefix of that installation,
# which `cmake --install --prefix` may choose after configuration.  Each
# installation writes its own file, straight into its destination, so that
# installs of one build tree into several prefixes at once share none.
include_guard(GLOBAL)

# qvjson_stage(INPUT NAME VAR): the first step of the template INPUT, into a
# file of the build tree whose path goes into VAR.  The values of the
# variables above may themselves hold the placeholders.
function(qvjson_stage input name var)
  foreach(variable QVJSON_PREFIX QVJSON_FULL_DATADIR QVJSON_FULL_DOCDIR)
    if(NOT DEFINED ${variable})
      set(${variable} "@${variable}@")
    endif()
  endforeach()
  set(staged ${PROJECT_BINARY_DIR}/staged/${name}.in)
  configure_file(${input} ${staged} @ONLY)
  set(${var} ${staged} PARENT_SCOPE)
endfunction()

# qvjson_fill_in(STAGED OUTPUT): the second step for the configured prefix.
function(qvjson_fill_in staged output)
  set(QVJSON_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(QVJSON_FULL_DATADIR ${CMAKE_INSTALL_FULL_DATADIR})
  set(QVJSON_FULL_DOCDIR ${CMAKE_INSTALL_FULL_DOCDIR})
  configure_file(${staged} ${output} @ONLY)
endfunction()

# qvjson_install_staged(STAGED DIRECTORY NAME COMPONENT): the second step at
# installation time, into DIRECTORY/NAME (DIRECTORY relative to the prefix,
# or absolute).
function(qvjson_install_staged staged directory name component)
  if(NOT IS_ABSOLUTE "${directory}")
    set(directory "\${CMAKE_INSTALL_PREFIX}/${directory}")
  endif()
  set(full_dirs "")
  foreach(dir DATADIR DOCDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
      string(APPEND full_dirs "set(QVJSON_FULL_${dir} \"${CMAKE_INSTALL_${dir}}\")\n")
    else()
      string(APPEND full_dirs "set(QVJSON_FULL_${dir} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_${dir}}\")\n")
    endif()
  endforeach()
  install(CODE "set(QVJSON_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
${full_dirs}set(qvjson_file \"\$ENV{DESTDIR}${directory}/${name}\")
message(STATUS \"Installing: \${qvjson_file}\")
configure_file(\"${staged}\" \"\${qvjson_file}\" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qvjson_file}\")"
          COMPONENT ${component})
endfunction()
