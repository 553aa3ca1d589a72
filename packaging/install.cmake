# install.cmake: the version resource of the window program and, in the windows builds, the installer
# of both widths and the portable zip of the build's own (target packages, part of the default build where makensis is found).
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

# The installer holds both widths' programs, so each windows build makes it with the other width's
# programs, taken from that width's build tree: the sibling that scripts/build.sh names, else a tree of
# this build's own. Their paths there are the ones they have here, as both trees come from one source.
if(ZOLVANE_WIDTH STREQUAL win64)
  set(other_toolchain ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-i686.cmake)
else()
  set(other_toolchain ${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake)
endif()
set(ZOLVANE_OTHER_WIDTH_BUILD_DIR ${CMAKE_BINARY_DIR}/other-width CACHE PATH
  "The build tree of the other width, whose programs the installer holds beside this build's")
set(other_programs "")
foreach(target zolvane zolvane-cli)
  get_target_property(target_dir ${target} BINARY_DIR)
  file(RELATIVE_PATH relative_dir ${CMAKE_BINARY_DIR} ${target_dir})
  list(APPEND other_programs ${ZOLVANE_OTHER_WIDTH_BUILD_DIR}/${relative_dir}/${target}${CMAKE_EXECUTABLE_SUFFIX})
endforeach()
list(GET other_programs 0 other_gui_exe)
list(GET other_programs 1 other_cli_exe)
# A list would not reach the script as one argument.
string(REPLACE ";" "|" other_programs_arg "${other_programs}")
# Run on every build, as only the other tree knows whether its programs are current; what depends on
# them is remade only when they change.
add_custom_target(other_width_programs
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DBUILD_DIR=${ZOLVANE_OTHER_WIDTH_BUILD_DIR}
    -DCALLER_DIR=${CMAKE_BINARY_DIR}
    -DTOOLCHAIN=${other_toolchain}
    -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DGENERATOR=${CMAKE_GENERATOR}
    -DPROGRAMS=${other_programs_arg}
    -P ${CMAKE_SOURCE_DIR}/packaging/other_width.cmake
  BYPRODUCTS ${other_programs}
  COMMENT "Building the other width's programs for the installer"
  USES_TERMINAL
  VERBATIM)
set(installer_name ${ZOLVANE_INSTALLER_NAME})
set(package_outputs ${ZOLVANE_INSTALLER} ${ZOLVANE_ZIP})

add_custom_command(
  OUTPUT ${package_outputs}
  COMMAND ${CMAKE_COMMAND}
    -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_BINARY_DIR}/packaging-stage
    -DOUT_DIR=${ZOLVANE_PACKAGE_DIR}
    -DGUI_EXE=$<TARGET_FILE:zolvane>
    -DCLI_EXE=$<TARGET_FILE:zolvane-cli>
    -DWIDTH_BITS=${ZOLVANE_WIDTH_BITS}
    -DOBJCOPY=${CMAKE_OBJCOPY}
    -DOTHER_GUI_EXE=${other_gui_exe}
    -DOTHER_CLI_EXE=${other_cli_exe}
    -DVERSION=${ZOLVANE_VERSION}
    -DVERSION_QUAD=${ZOLVANE_VERSION_QUAD}
    -DMAKENSIS=${ZOLVANE_MAKENSIS}
    -DINSTALLER_NAME=${installer_name}
    -DZIP_NAME=${ZOLVANE_ZIP_NAME}
    -P ${CMAKE_SOURCE_DIR}/packaging/build_packages.cmake
  DEPENDS zolvane zolvane-cli other_width_programs ${other_programs} ${help_files}
    ${CMAKE_SOURCE_DIR}/packaging/build_packages.cmake ${CMAKE_SOURCE_DIR}/packaging/help_files.cmake
    ${CMAKE_SOURCE_DIR}/packaging/zolvane.nsi ${CMAKE_SOURCE_DIR}/resources/big.ico
  COMMENT "Building the packages"
  VERBATIM)

if(ZOLVANE_MAKENSIS)
  add_custom_target(packages ALL DEPENDS ${package_outputs})
else()
  # Without makensis the default build still works; asking for the packages says what is missing.
  message(STATUS "Packages: makensis not found (package nsis); the packages target will fail")
  add_custom_target(packages DEPENDS ${package_outputs})
endif()
