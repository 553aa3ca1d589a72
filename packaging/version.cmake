# version.cmake: the version of every product of the tree, taken from the root project(VERSION):
# the generated header zolvane_version.h (target zolvane_version) and, for the windows build, the
# version resource of each program (zolvane_add_version_resource). Safe to include more than once.
set(ZOLVANE_VERSION ${PROJECT_VERSION})
set(ZOLVANE_VERSION_MINOR "${PROJECT_VERSION_MINOR}")
if("${ZOLVANE_VERSION_MINOR}" STREQUAL "")
  set(ZOLVANE_VERSION_MINOR 0)
endif()
set(ZOLVANE_VERSION_PATCH "${PROJECT_VERSION_PATCH}")
if("${ZOLVANE_VERSION_PATCH}" STREQUAL "")
  set(ZOLVANE_VERSION_PATCH 0)
endif()
# The four numbers of a Windows version resource and of the installer.
set(ZOLVANE_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${ZOLVANE_VERSION_MINOR}.${ZOLVANE_VERSION_PATCH}.0")
set(ZOLVANE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
# The width of the build's programs, as the packages' names and --version say it.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ZOLVANE_WIDTH win32)
  set(ZOLVANE_WIDTH_BITS 32)
else()
  set(ZOLVANE_WIDTH win64)
  set(ZOLVANE_WIDTH_BITS 64)
endif()
# The windows builds' packages (packaging/install.cmake), named here for their tests too. The
# installer holds both widths, so its name names neither (each windows build makes the same one);
# each width has its own zip.
set(ZOLVANE_PACKAGE_DIR ${CMAKE_BINARY_DIR}/packages)
set(ZOLVANE_INSTALLER_NAME zolvane-${ZOLVANE_VERSION}-setup.exe)
set(ZOLVANE_ZIP_NAME zolvane-${ZOLVANE_VERSION}-${ZOLVANE_WIDTH}.zip)
set(ZOLVANE_INSTALLER ${ZOLVANE_PACKAGE_DIR}/${ZOLVANE_INSTALLER_NAME})
set(ZOLVANE_ZIP ${ZOLVANE_PACKAGE_DIR}/${ZOLVANE_ZIP_NAME})

configure_file(${CMAKE_SOURCE_DIR}/packaging/version.h.in ${ZOLVANE_GENERATED_DIR}/zolvane_version.h @ONLY)
if(NOT TARGET zolvane_version)
  add_library(zolvane_version INTERFACE)
  target_include_directories(zolvane_version INTERFACE ${ZOLVANE_GENERATED_DIR})
endif()

# Gives the program TARGET its version resource, describing it as DESCRIPTION.
function(zolvane_add_version_resource target description)
  if(NOT WIN32 OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(already ${target} ZOLVANE_VERSION_RESOURCE)
  if(already)
    return()
  endif()
  # The file's properties say which width of the program it is.
  set(ZOLVANE_FILE_DESCRIPTION "${description} (${ZOLVANE_WIDTH_BITS}-bit)")
  set(ZOLVANE_ORIGINAL_FILENAME "${target}.exe")
  set(ZOLVANE_INTERNAL_NAME "${target}")
  string(REPLACE "." "," ZOLVANE_VERSION_COMMAS "${ZOLVANE_VERSION_QUAD}")
  set(rc ${ZOLVANE_GENERATED_DIR}/version-${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_target_properties(${target} PROPERTIES ZOLVANE_VERSION_RESOURCE ON)
endfunction()
