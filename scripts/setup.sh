#!/usr/bin/env bash
# setup.sh [--cli]: installs every Debian package the builds and their tests need; does nothing when all
# are present. The 32-bit windows build runs its tests under 32-bit Wine, whose packages are of the i386
# architecture: that architecture is added to the package system first, once.
# --cli installs only what the native zolvane-cli needs to build (configured with -DZOLVANE_TESTS=OFF):
# the compiler, CMake, Ninja and the option parser's headers; no i386, Wine, mingw-w64 or NSIS.
set -euo pipefail

if [ "${1:-}" = --cli ]; then
  packages=(cmake g++ ninja-build libcli11-dev)
elif [ $# -eq 0 ]; then
  packages=(
    cmake g++ ninja-build make
    googletest libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64 wine32:i386 fonts-wine
    xvfb xauth xdotool imagemagick
    nsis groff-base dpkg-dev
    libgumbo-dev pkg-config developers-reference debian-reference-en
    libcli11-dev
    patch
  )
else
  echo "usage: setup.sh [--cli]" >&2
  exit 64
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

added_arch=0
if [ "${1:-}" != --cli ] && [ "$(dpkg --print-architecture)" = amd64 ] &&
  ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  added_arch=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && [ $added_arch -eq 0 ] && exit 0

$sudo apt-get update
[ ${#missing[@]} -eq 0 ] || $sudo apt-get install -y --no-install-recommends "${missing[@]}"
