# SPDX-License-Identifier: MIT
# Install rules shared by the whole project: the CMake package and the
# pkg-config file (the manual pages install from man/).  The libraries,
# headers and tool install from their own folders, all into GNUInstallDirs'
# directories:
#   lib/libqvjson.so.1.0.0, libqvjson.so.1, libqvjson.so (and libqvbase alike)
#   include/qvjson.h, qvjson_version.h, qvjson_kinds.h, qvjson.hpp, qvbase.h
#   lib/cmake/qvjson/, lib/pkgconfig/qvjson.pc, bin/qvjson
#   share/man/man1/qvjson.1, share/man/man3/libqvjson.3
# Components: Runtime (the shared objects with their SONAME links), Tool (the
# tool and its page) and Development (the rest).
include(CMakePackageConfigHelpers)

set(QVJSON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qvjson)
install(EXPORT qvjsonTargets NAMESPACE qvjson:: DESTINATION ${QVJSON_CMAKE_DIR}
        COMPONENT Development)
configure_package_config_file(cmake/qvjsonConfig.cmake.in ${PROJECT_BINARY_DIR}/qvjsonConfig.cmake
                              INSTALL_DESTINATION ${QVJSON_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvjsonConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qvjsonConfig.cmake ${PROJECT_BINARY_DIR}/qvjsonConfigVersion.cmake
        DESTINATION ${QVJSON_CMAKE_DIR} COMPONENT Development)

# qvjson.pc names the prefix it lies under, which `cmake --install --prefix`
# may choose after configuration: it is written at install time, straight
# into the destination, so that installs of one build tree into two
# prefixes at once do not share a file.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QVJSON_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QVJSON_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(QVJSON_PC_PREFIX "@QVJSON_PC_PREFIX@")
configure_file(cmake/qvjson.pc.in ${PROJECT_BINARY_DIR}/qvjson.pc.in @ONLY)
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(qvjson_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(qvjson_pc_dir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
install(CODE "set(QVJSON_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
set(qvjson_pc \"\$ENV{DESTDIR}${qvjson_pc_dir}/qvjson.pc\")
message(STATUS \"Installing: \${qvjson_pc}\")
configure_file(\"${PROJECT_BINARY_DIR}/qvjson.pc.in\" \"\${qvjson_pc}\" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qvjson_pc}\")"
        COMPONENT Development)

