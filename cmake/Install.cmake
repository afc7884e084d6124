# SPDX-License-Identifier: MIT
# Install rules shared by the whole project: the CMake package, the
# pkg-config files and the documentation (the manual pages install from
# man/).  The libraries, headers and tool install from their own folders,
# all into GNUInstallDirs' directories, as the README's table of installed
# files lists them (tests/install/check_installed.sh holds an installation
# to that table).
# Components: Runtime (the shared objects with their SONAME links), Tool (the
# tool, its page and its schema) and Development (the rest).
include(CMakePackageConfigHelpers)

# The targets of a shared and of a static build have files of their own, so
# that both builds may be installed into one prefix; qvjsonConfig.cmake,
# the same for both, chooses one.
set(QVJSON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qvjson)
if(QVJSON_LIBRARY_TYPE STREQUAL "SHARED")
  set(qvjson_targets_file qvjsonSharedTargets.cmake)
else()
  set(qvjson_targets_file qvjsonStaticTargets.cmake)
endif()
install(EXPORT qvjsonTargets NAMESPACE qvjson:: DESTINATION ${QVJSON_CMAKE_DIR} FILE ${qvjson_targets_file}
        COMPONENT Development)
configure_package_config_file(cmake/qvjsonConfig.cmake.in ${PROJECT_BINARY_DIR}/qvjsonConfig.cmake
                              INSTALL_DESTINATION ${QVJSON_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvjsonConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qvjsonConfig.cmake ${PROJECT_BINARY_DIR}/qvjsonConfigVersion.cmake
        DESTINATION ${QVJSON_CMAKE_DIR} COMPONENT Development)

# qvjson.pc and qvbase.pc name the prefix they lie under, which is filled in
# at install time.  qvjson.pc requires qvbase.pc privately: `pkg-config
# --static` then adds -lqvbase, which a static libqvjson needs.
include(${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake)
set(CMAKE_INSTALL_ARCH_INCLUDEDIR ${QVJSON_ARCH_INCLUDEDIR})
foreach(dir LIBDIR INCLUDEDIR ARCH_INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QVJSON_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QVJSON_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# The include directory of qvjson_time.h where it is another, and the
# definitions of the library's width of time_t.
set(QVJSON_PC_CFLAGS "")
# The maths library that libqvjson.a needs, where it is one of its own.
set(QVJSON_PC_LIBS_PRIVATE "")
if(UNIX AND NOT APPLE)
  string(APPEND QVJSON_PC_LIBS_PRIVATE " -lm")
endif()
if(NOT QVJSON_ARCH_INCLUDEDIR STREQUAL CMAKE_INSTALL_INCLUDEDIR)
  string(APPEND QVJSON_PC_CFLAGS " -I${QVJSON_PC_ARCH_INCLUDEDIR}")
endif()
foreach(definition IN LISTS QVJSON_TIME_DEFINITIONS)
  string(APPEND QVJSON_PC_CFLAGS " -D${definition}")
endforeach()
get_target_property(QVBASE_VERSION qvbase VERSION)
foreach(pc qvjson qvbase)
  qvjson_stage(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${pc}.pc staged)
  qvjson_install_staged(${staged} ${CMAKE_INSTALL_LIBDIR}/pkgconfig ${pc}.pc Development)
endforeach()

# The README, the news and the example programs, which the manual pages name
# in their SEE ALSO.
file(GLOB qvjson_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*.c ${PROJECT_SOURCE_DIR}/examples/*.cpp)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT Development)
install(FILES ${qvjson_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT Development)
