# The installed package: the CMake package (targets, configuration and version
# files), the pkg-config file, and the licence. Every path written here is
# relative to the installed tree, so the tree may be installed or moved anywhere.
include(CMakePackageConfigHelpers)
set(D2_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/data2core)

install(EXPORT data2coreTargets NAMESPACE data2:: DESTINATION ${D2_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/data2coreConfig.cmake.in
  ${PROJECT_BINARY_DIR}/data2coreConfig.cmake
  INSTALL_DESTINATION ${D2_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/data2coreConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/data2coreConfig.cmake
              ${PROJECT_BINARY_DIR}/data2coreConfigVersion.cmake
        DESTINATION ${D2_CMAKE_DIR})

# pkg-config: the prefix is found from the file's own place (${pcfiledir}).
set(D2_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH D2_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${D2_PC_DIR} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" D2_PC_TO_PREFIX "${D2_PC_TO_PREFIX}")
# Boost's headers are named only when the compiler would not find them anyway.
set(D2_PC_BOOST_CFLAGS "")
foreach(dir ${Boost_INCLUDE_DIRS})
  if(NOT dir IN_LIST CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    string(APPEND D2_PC_BOOST_CFLAGS " -I${dir}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/data2core.pc.in ${PROJECT_BINARY_DIR}/data2core.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data2core.pc DESTINATION ${D2_PC_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
