# Build and install helpers shared by the libraries and programs of the project.

# The run path of an installed program: the library directory, relative to the
# program's own, so that an installed tree works from any prefix.
file(RELATIVE_PATH D2_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set(D2_PROGRAM_RPATH "$ORIGIN/${D2_BIN_TO_LIB}")

# d2_install_library(<target>): installs a shared library of the package into the
# export set. Installed libraries find each other beside themselves ($ORIGIN).
function(d2_install_library target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(D2_INSTALL)
    install(TARGETS ${target} EXPORT data2coreTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# d2_install_program(<target>): installs a program of the package into the bin
# directory and the export set (as data2::<target>), with a run path that finds
# the package's libraries from wherever the tree is installed.
function(d2_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${D2_PROGRAM_RPATH}")
  if(D2_INSTALL)
    install(TARGETS ${target} EXPORT data2coreTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# d2_platform_library(<target> <exported name>): one stand-in library from
# platform/<dir>/src/*.cpp with its own include directory.
function(d2_platform_library target export_name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  add_library(${target} SHARED ${sources})
  add_library(data2::${export_name} ALIAS ${target})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${export_name}
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    OUTPUT_NAME d2${export_name})
  target_include_directories(${target} PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  d2_install_library(${target})
  if(D2_INSTALL)
    install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endfunction()
