#!/usr/bin/env bash
# package.sh [BUILD_DIR]: installs what is missing, builds the windows build (default build/windows)
# and its installer and portable zip, and says where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
build=${1:-$root/build/windows}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$jobs" --target packages

echo "== packages"
ls -l "$build"/packages/*-setup.exe "$build"/packages/*.zip
