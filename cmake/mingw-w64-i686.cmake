# Toolchain for the 32-bit windows build: mingw-w64 for i686 with posix threads; tests run under
# 32-bit Wine, in 32-bit prefixes (tests/CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
# Every Windows since 8 requires SSE2, so the build assumes it, floating point included (the same
# results as the 64-bit build). Windows keeps a 32-bit thread's stack aligned to 4 bytes only, and
# the system calls thread entry points, window procedures and other callbacks with it as it is:
# -mstackrealign makes every function that keeps 16- or 32-byte data on the stack (SSE2, and the
# AVX2 search chosen at run time) align its own frame instead of assuming an aligned caller.
# The C runtime's time_t is 32 bits on 32-bit Windows unless asked otherwise: asked for 64, times
# past January 2038 work as in the 64-bit build.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -D__MINGW_USE_VC2005_COMPAT")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign -D__MINGW_USE_VC2005_COMPAT")
