#!/usr/bin/env bash
# package.sh [BUILD_DIR]: installs what is missing, builds the windows build with the installer (which
# holds both widths' programs) and the 64-bit portable zip, the windows32 build with the 32-bit zip,
# and the Debian package of zolvane-cli (build/deb/zolvane-cli_VERSION_ARCH.deb, from a Release build
# of its own in build/deb), and says where they are. Without BUILD_DIR the builds are build/windows and build/windows32
# (build/windows-x and build/windows32-x with ZOLVANE_BUILD_SUFFIX=-x), made by scripts/build.sh as every
# other build is; with it, the installer and the 64-bit zip are made there, the installer's 32-bit
# programs in BUILD_DIR/other-width.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/setup.sh"
builds32=()
if [ $# -eq 0 ]; then
  build=$root/build/windows${ZOLVANE_BUILD_SUFFIX:-}
  bash "$root/scripts/build.sh" windows
  bash "$root/scripts/build.sh" windows32
  builds32=("$root/build/windows32${ZOLVANE_BUILD_SUFFIX:-}")
else
  build=$1
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
# The default build makes the packages only where makensis was found; asking for them says what is missing.
cmake --build "$build" -j "$jobs" --target packages
for build32 in "${builds32[@]}"; do cmake --build "$build32" -j "$jobs" --target packages; done

deb=$(bash "$root/packaging/make_deb.sh" "$root" "$root/build/deb${ZOLVANE_BUILD_SUFFIX:-}/build" \
  "$root/build/deb${ZOLVANE_BUILD_SUFFIX:-}")

echo "== packages"
ls -l "$build"/packages/*-setup.exe "$build"/packages/*.zip
for build32 in "${builds32[@]}"; do ls -l "$build32"/packages/*.zip; done
ls -l "$deb"
