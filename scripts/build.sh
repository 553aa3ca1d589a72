#!/usr/bin/env bash
# build.sh [native|asan|tsan|windows|windows32|all]: configures and builds one build tree (default native)
# under build/. windows is the 64-bit Windows build, windows32 the 32-bit one; tsan builds with the thread
# sanitizer only the test programs that run pages on several threads (scripts/test.sh runs those tests).
# ZOLVANE_BUILD_SUFFIX=-x builds into build/native-x (and so on), so that separate work trees of one
# checkout do not share a build.
set -euo pipefail
# A shell started with no environment (env -i) gives itself a PATH but hands none to the tools it starts.
export PATH
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

configure_and_build() {
  local name=$1${ZOLVANE_BUILD_SUFFIX:-}; shift
  cmake -S "$root" -B "$root/build/$name" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$name" -j "$jobs" ${build_targets:+--target $build_targets}
}

# The test programs that hold the tests of pages converted on several threads.
tsan_targets="test_job test_engine test_platform"

build_one() {
  case $1 in
    native)  configure_and_build native -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    asan)    configure_and_build asan -DCMAKE_BUILD_TYPE=Debug -DZOLVANE_SANITIZE=ON ;;
    tsan)    build_targets=$tsan_targets configure_and_build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DZOLVANE_THREAD_SANITIZE=ON ;;
    # The installer holds both widths: each windows build takes the other's programs from its tree,
    # building them there first when needed, so the two share that work.
    windows) configure_and_build windows -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
               -DZOLVANE_OTHER_WIDTH_BUILD_DIR="$root/build/windows32${ZOLVANE_BUILD_SUFFIX:-}" ;;
    windows32) configure_and_build windows32 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
               -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
               -DZOLVANE_OTHER_WIDTH_BUILD_DIR="$root/build/windows${ZOLVANE_BUILD_SUFFIX:-}" ;;
    *) echo "usage: build.sh [native|asan|tsan|windows|windows32|all]" >&2; exit 64 ;;
  esac
}

target=${1:-native}
if [ "$target" = all ]; then
  for b in native asan tsan windows windows32; do build_one "$b"; done
else
  build_one "$target"
fi
