# build_packages.cmake: stages the programs and help pages, then builds the installer and the portable zip.
# Run as cmake -P with SOURCE_DIR, WORK_DIR, OUT_DIR, GUI_EXE and CLI_EXE (this build's programs, of
# WIDTH_BITS 32 or 64), OBJCOPY, VERSION, VERSION_QUAD, MAKENSIS, INSTALLER_NAME (empty: the zip alone), ZIP_NAME,
# and for the installer OTHER_GUI_EXE and OTHER_CLI_EXE, the programs of the other width: the installer
# holds both and installs the one that matches the system, the zip this build's alone. Each package is
# written under a temporary name and takes its own name only when complete, so a failed build never
# leaves a package that looks finished.
cmake_minimum_required(VERSION 3.20)

set(required SOURCE_DIR WORK_DIR OUT_DIR GUI_EXE CLI_EXE WIDTH_BITS VERSION VERSION_QUAD ZIP_NAME)
if(INSTALLER_NAME)
  list(APPEND required OTHER_GUI_EXE OTHER_CLI_EXE)
endif()
foreach(name ${required})
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "build_packages.cmake: ${name} is not given")
  endif()
endforeach()
if(NOT WIDTH_BITS MATCHES "^(32|64)$")
  message(FATAL_ERROR "build_packages.cmake: WIDTH_BITS is ${WIDTH_BITS}, not 32 or 64")
endif()
if(INSTALLER_NAME AND NOT MAKENSIS)
  message(FATAL_ERROR "makensis was not found: install the nsis package (bash scripts/setup.sh)")
endif()

# BITS (32 or 64) of the Windows program FILE, from the machine field of its PE header: a package
# that would install a program of the wrong width, or something that is not one, is never made.
function(zolvane_program_bits file out)
  file(SIZE ${file} size)
  if(size LESS 64)
    message(FATAL_ERROR "build_packages.cmake: ${file} is not a Windows program")
  endif()
  file(READ ${file} lfanew OFFSET 60 LIMIT 4 HEX)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "0x\\4\\3\\2\\1" lfanew "${lfanew}")
  math(EXPR lfanew "${lfanew}")
  file(READ ${file} header OFFSET ${lfanew} LIMIT 6 HEX)
  if(header STREQUAL "504500004c01")
    set(${out} 32 PARENT_SCOPE)
  elseif(header STREQUAL "504500006486")
    set(${out} 64 PARENT_SCOPE)
  else()
    message(FATAL_ERROR "build_packages.cmake: ${file} is not a 32- or 64-bit x86 Windows program")
  endif()
endfunction()

if(WIDTH_BITS EQUAL 64)
  set(other_bits 32)
else()
  set(other_bits 64)
endif()
set(programs ${GUI_EXE} ${CLI_EXE})
set(programs_bits ${WIDTH_BITS} ${WIDTH_BITS})
if(INSTALLER_NAME)
  list(APPEND programs ${OTHER_GUI_EXE} ${OTHER_CLI_EXE})
  list(APPEND programs_bits ${other_bits} ${other_bits})
endif()
foreach(program bits IN ZIP_LISTS programs programs_bits)
  if(NOT EXISTS ${program})
    message(FATAL_ERROR "build_packages.cmake: ${program} has not been built")
  endif()
  zolvane_program_bits(${program} found)
  if(NOT found EQUAL bits)
    message(FATAL_ERROR "build_packages.cmake: ${program} is a ${found}-bit program where the ${bits}-bit one belongs")
  endif()
endforeach()

# The packages hold the programs without their debug sections, most of a release build's size; the
# sections are kept in OUT_DIR/debug/BITS/NAME.debug beside the build, for reading a crash's addresses.
if(NOT OBJCOPY)
  message(FATAL_ERROR "build_packages.cmake: OBJCOPY is not given: the programs cannot be stripped")
endif()
# The 32-bit build's objcopy reads no 64-bit programs, which its installer holds too; the 64-bit
# one beside it reads both widths.
string(REPLACE "i686-w64-mingw32-" "x86_64-w64-mingw32-" objcopy_of_both "${OBJCOPY}")
if(EXISTS "${objcopy_of_both}")
  set(OBJCOPY "${objcopy_of_both}")
endif()
function(zolvane_stage_program program bits destination)
  get_filename_component(name ${program} NAME)
  file(MAKE_DIRECTORY ${OUT_DIR}/debug/${bits} ${destination})
  set(debug_file ${OUT_DIR}/debug/${bits}/${name}.debug)
  execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${program} ${debug_file} RESULT_VARIABLE kept)
  execute_process(COMMAND ${OBJCOPY} --strip-debug ${program} ${destination}/${name} RESULT_VARIABLE stripped)
  if(NOT kept EQUAL 0 OR NOT stripped EQUAL 0)
    message(FATAL_ERROR "build_packages.cmake: ${program} could not be stripped (${OBJCOPY})")
  endif()
endfunction()

# The staged tree, made anew so that nothing removed from the sources lingers in a package.
set(folder zolvane-${VERSION})
set(stage ${WORK_DIR}/${folder})
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${stage})
foreach(program ${GUI_EXE} ${CLI_EXE})
  zolvane_stage_program(${program} ${WIDTH_BITS} ${stage})
endforeach()
# The installer's programs of each width, each pair in a folder of its own as their names are the same.
if(INSTALLER_NAME)
  foreach(program ${GUI_EXE} ${CLI_EXE})
    zolvane_stage_program(${program} ${WIDTH_BITS} ${WORK_DIR}/programs${WIDTH_BITS})
  endforeach()
  foreach(program ${OTHER_GUI_EXE} ${OTHER_CLI_EXE})
    zolvane_stage_program(${program} ${other_bits} ${WORK_DIR}/programs${other_bits})
  endforeach()
endif()

# Whatever help pages exist, with their pictures and style sheets; none is not an error.
include(${SOURCE_DIR}/packaging/help_files.cmake)
zolvane_help_files(${SOURCE_DIR}/help help_files)
foreach(relative ${help_files})
  get_filename_component(dir ${relative} DIRECTORY)
  file(COPY ${SOURCE_DIR}/help/${relative} DESTINATION ${stage}/help/${dir})
endforeach()

# The installer's file list: what the installer writes is exactly what the uninstaller removes, the
# same names in either width. The programs are the system's width: the 64-bit ones on a 64-bit Windows.
# Names are kept to plain characters, which need no quoting in the installer's script.
set(install_lines "  SetOutPath \"$INSTDIR\"\n")
string(APPEND install_lines "  \${If} \${RunningX64}\n")
foreach(bits 64 32)
  if(bits EQUAL 32)
    string(APPEND install_lines "  \${Else}\n")
  endif()
  foreach(name zolvane.exe zolvane-cli.exe)
    string(APPEND install_lines "    File \"/oname=${name}\" \"${WORK_DIR}/programs${bits}/${name}\"\n")
  endforeach()
endforeach()
string(APPEND install_lines "  \${EndIf}\n")
set(uninstall_lines "  Delete \"$INSTDIR\\zolvane.exe\"\n  Delete \"$INSTDIR\\zolvane-cli.exe\"\n")
set(help_dirs "")
foreach(relative ${help_files})
  if(NOT relative MATCHES "^[A-Za-z0-9._/ -]+$")
    message(FATAL_ERROR "build_packages.cmake: the help file name \"${relative}\" may hold only letters, "
      "digits, blanks, '.', '_' and '-'")
  endif()
  string(REPLACE "/" "\\" windows_relative "${relative}")
  get_filename_component(dir "${relative}" DIRECTORY)
  string(REPLACE "/" "\\" windows_dir "help/${dir}")
  string(REGEX REPLACE "\\\\$" "" windows_dir "${windows_dir}")
  string(APPEND install_lines "  SetOutPath \"$INSTDIR\\${windows_dir}\"\n"
    "  File \"/oname=$INSTDIR\\help\\${windows_relative}\" \"${stage}/help/${relative}\"\n")
  string(APPEND uninstall_lines "  Delete \"$INSTDIR\\help\\${windows_relative}\"\n")
  # Every folder up to help itself, to be removed once empty.
  set(up "${dir}")
  while(NOT up STREQUAL "")
    list(APPEND help_dirs "${up}")
    get_filename_component(up "${up}" DIRECTORY)
  endwhile()
endforeach()
# Deepest folders first, so that each is empty when its turn comes; RMDir keeps a folder that is not.
list(REMOVE_DUPLICATES help_dirs)
list(SORT help_dirs ORDER DESCENDING)
foreach(dir ${help_dirs})
  string(REPLACE "/" "\\" dir "${dir}")
  string(APPEND uninstall_lines "  RMDir \"$INSTDIR\\help\\${dir}\"\n")
endforeach()
if(help_files)
  string(APPEND uninstall_lines "  RMDir \"$INSTDIR\\help\"\n")
endif()
# What one installation writes, in KiB, for each width: the wizard would otherwise add up both
# widths' programs, of which it installs one.
set(help_bytes 0)
foreach(relative ${help_files})
  file(SIZE ${stage}/help/${relative} size)
  math(EXPR help_bytes "${help_bytes} + ${size}")
endforeach()
set(size_lines "")
if(INSTALLER_NAME)
  foreach(bits 64 32)
    set(bytes ${help_bytes})
    foreach(name zolvane.exe zolvane-cli.exe)
      file(SIZE ${WORK_DIR}/programs${bits}/${name} size)
      math(EXPR bytes "${bytes} + ${size}")
    endforeach()
    math(EXPR kib "(${bytes} + 1023) / 1024")
    string(APPEND size_lines "!define ZOLVANE_INSTALLED_KB_${bits} ${kib}\n")
  endforeach()
endif()
file(WRITE ${WORK_DIR}/files.nsh "; files.nsh: generated by build_packages.cmake from the staged tree.\n"
  "${size_lines}"
  "!macro ZolvaneInstallFiles\n${install_lines}!macroend\n"
  "!macro ZolvaneUninstallFiles\n${uninstall_lines}!macroend\n")

# The installer, where one is asked for.
file(MAKE_DIRECTORY ${OUT_DIR})
if(INSTALLER_NAME)
  set(installer ${OUT_DIR}/${INSTALLER_NAME})
  set(partial_installer ${OUT_DIR}/partial-${INSTALLER_NAME})
  file(REMOVE ${partial_installer})
  execute_process(
    COMMAND ${MAKENSIS} -V2 -NOCD
      -DVERSION=${VERSION} -DVERSION_QUAD=${VERSION_QUAD}
      -DFILES_NSH=${WORK_DIR}/files.nsh -DICON=${SOURCE_DIR}/resources/big.ico
      -DOUTFILE=${partial_installer}
      ${SOURCE_DIR}/packaging/zolvane.nsi
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${partial_installer})
    file(REMOVE ${partial_installer})
    message(FATAL_ERROR "makensis failed (${status}): no installer was made")
  endif()
  file(RENAME ${partial_installer} ${installer})
endif()

# The portable zip: this build's programs and the help in one folder, to unpack and run.
set(zip ${OUT_DIR}/${ZIP_NAME})
set(partial_zip ${OUT_DIR}/partial-${ZIP_NAME})
file(REMOVE ${partial_zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${partial_zip} --format=zip -- ${folder}
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${partial_zip})
  file(REMOVE ${partial_zip})
  message(FATAL_ERROR "the zip could not be made (${status})")
endif()
file(RENAME ${partial_zip} ${zip})
message(STATUS "Packages: ${installer} ${zip}")
