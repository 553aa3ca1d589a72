# install.cmake: the version resource of the window program and, in the windows build, the installer
# and the portable zip (target packages, part of the default build where makensis is found).
# Included at the end of the root CMakeLists.txt, once every program's target exists.
include(${CMAKE_SOURCE_DIR}/packaging/version.cmake)
include(${CMAKE_SOURCE_DIR}/packaging/help_files.cmake)

zolvane_add_version_resource(zolvane "The Zolvane")

if(NOT WIN32)
  return()
endif()
if(NOT TARGET zolvane OR NOT TARGET zolvane-cli)
  message(STATUS "Packages: not made, zolvane.exe or zolvane-cli.exe is not part of this build")
  return()
endif()

find_program(ZOLVANE_MAKENSIS makensis)

zolvane_help_files(${CMAKE_SOURCE_DIR}/help help_files)
list(TRANSFORM help_files PREPEND ${CMAKE_SOURCE_DIR}/help/)
# A help page added or removed later changes the packages: the glob is looked at again on each build.
file(GLOB_RECURSE help_watch CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/*)

# The 32-bit build packages its zip alone: the installer is the 64-bit build's.
if(ZOLVANE_WIDTH STREQUAL win64)
  set(installer_name ${ZOLVANE_INSTALLER_NAME})
  set(package_outputs ${ZOLVANE_INSTALLER} ${ZOLVANE_ZIP})
else()
  set(installer_name "")
  set(package_outputs ${ZOLVANE_ZIP})
endif()

add_custom_command(
  OUTPUT ${package_outputs}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/packaging-stage
    -DOUT_DIR=${ZOLVANE_PACKAGE_DIR}
    -DGUI_EXE=$<TARGET_FILE:zolvane>
    -DCLI_EXE=$<TARGET_FILE:zolvane-cli>
    -DVERSION=${ZOLVANE_VERSION}
    -DVERSION_QUAD=${ZOLVANE_VERSION_QUAD}
    -DMAKENSIS=${ZOLVANE_MAKENSIS}
    -DINSTALLER_NAME=${installer_name}
    -DZIP_NAME=${ZOLVANE_ZIP_NAME}
    -P ${CMAKE_SOURCE_DIR}/packaging/build_packages.cmake
  DEPENDS zolvane zolvane-cli ${help_files}
    ${CMAKE_SOURCE_DIR}/packaging/build_packages.cmake ${CMAKE_SOURCE_DIR}/packaging/help_files.cmake
    ${CMAKE_SOURCE_DIR}/packaging/zolvane.nsi ${CMAKE_SOURCE_DIR}/resources/big.ico
  COMMENT "Building the packages"
  VERBATIM)

if(ZOLVANE_MAKENSIS OR NOT installer_name)
  add_custom_target(packages ALL DEPENDS ${package_outputs})
else()
  # Without makensis the default build still works; asking for the packages says what is missing.
  message(STATUS "Packages: makensis not found (package nsis); the packages target will fail")
  add_custom_target(packages DEPENDS ${package_outputs})
endif()
