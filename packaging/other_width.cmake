# other_width.cmake: builds zolvane.exe and zolvane-cli.exe of the other width, for the installer that
# holds both. Run as cmake -P with SOURCE_DIR, BUILD_DIR (the other width's build tree), CALLER_DIR (this
# build's tree, which the other one is told of so that its own installer takes these programs back),
# TOOLCHAIN, BUILD_TYPE, GENERATOR and PROGRAMS (the paths the programs must have when done, parted
# by '|').
# A tree that is not configured yet is configured here as scripts/build.sh would; an existing one is
# only built, so that the two builds share their work.
cmake_minimum_required(VERSION 3.20)

foreach(name SOURCE_DIR BUILD_DIR CALLER_DIR TOOLCHAIN GENERATOR PROGRAMS)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "other_width.cmake: ${name} is not given")
  endif()
endforeach()

set(cache ${BUILD_DIR}/CMakeCache.txt)
if(EXISTS ${cache})
  # A tree of another checkout would give programs of other sources than the rest of the installer.
  file(STRINGS ${cache} home REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
  string(REGEX REPLACE "^CMAKE_HOME_DIRECTORY:INTERNAL=" "" home "${home}")
  get_filename_component(home "${home}" REALPATH)
  get_filename_component(source "${SOURCE_DIR}" REALPATH)
  if(NOT home STREQUAL source)
    message(FATAL_ERROR "the other width's build ${BUILD_DIR} is of the sources in ${home}, not ${source}: "
      "remove it or set ZOLVANE_OTHER_WIDTH_BUILD_DIR to another folder")
  endif()
else()
  message(STATUS "Configuring the other width's build in ${BUILD_DIR}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G ${GENERATOR}
      -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
      -DZOLVANE_OTHER_WIDTH_BUILD_DIR=${CALLER_DIR}
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the other width's build ${BUILD_DIR} could not be configured (${status})")
  endif()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target zolvane zolvane-cli
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the other width's programs in ${BUILD_DIR} could not be built (${status})")
endif()
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")
foreach(program ${PROGRAMS})
  if(NOT EXISTS ${program})
    message(FATAL_ERROR "the other width's build made no ${program}")
  endif()
endforeach()
