#!/usr/bin/env bash
# package.sh [BUILD_DIR]: installs what is missing, builds the windows build and its installer and
# portable zip, and says where they are. Without BUILD_DIR the build is build/windows, or
# build/windows-x with ZOLVANE_BUILD_SUFFIX=-x, made by scripts/build.sh as every other build is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/setup.sh"
if [ $# -eq 0 ]; then
  build=$root/build/windows${ZOLVANE_BUILD_SUFFIX:-}
  bash "$root/scripts/build.sh" windows
else
  build=$1
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
# The default build makes the packages only where makensis was found; asking for them says what is missing.
cmake --build "$build" -j "$jobs" --target packages

echo "== packages"
ls -l "$build"/packages/*-setup.exe "$build"/packages/*.zip
