# SPDX-License-Identifier: MIT
# Install rules shared by the whole project: the CMake package and the
# pkg-config files (the manual pages install from man/).  The libraries,
# headers and tool install from their own folders, all into GNUInstallDirs'
# directories:
#   lib/libqvjson.so.1.0.0, libqvjson.so.1, libqvjson.so (and libqvbase alike),
#     or lib/libqvjson.a and lib/libqvbase.a (BUILD_SHARED_LIBS OFF)
#   include/qvjson.h, qvjson_version.h, qvjson_kinds.h, qvjson.hpp, qvbase.h
#   lib/cmake/qvjson/, lib/pkgconfig/qvjson.pc, qvbase.pc, bin/qvjson
#   share/man/man1/qvjson.1, share/man/man3/libqvjson.3
# Components: Runtime (the shared objects with their SONAME links), Tool (the
# tool and its page) and Development (the rest).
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

# qvjson.pc and qvbase.pc name the prefix they lie under, which `cmake
# --install --prefix` may choose after configuration: they are written at
# install time, straight into the destination, so that installs of one build
# tree into two prefixes at once do not share a file.  qvjson.pc requires
# qvbase.pc privately: `pkg-config --static` then adds -lqvbase, which a
# static libqvjson needs.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QVJSON_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QVJSON_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(QVJSON_PC_PREFIX "@QVJSON_PC_PREFIX@")
get_target_property(QVBASE_VERSION qvbase VERSION)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(qvjson_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(qvjson_pc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
foreach(pc qvjson qvbase)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc.in @ONLY)
  install(CODE "set(QVJSON_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
set(qvjson_pc \"\$ENV{DESTDIR}${qvjson_pc_dir}/${pc}.pc\")
message(STATUS \"Installing: \${qvjson_pc}\")
configure_file(\"${PROJECT_BINARY_DIR}/${pc}.pc.in\" \"\${qvjson_pc}\" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qvjson_pc}\")"
          COMPONENT Development)
endforeach()

