#!/usr/bin/env bash
# wine-prefix.sh DIR: makes a fresh Wine prefix in DIR for one test run. WINEARCH=win32 makes it a
# 32-bit system (the 32-bit build's tests), win64 or unset a 64-bit one.
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineboot -i >/dev/null 2>&1
wineserver -w
test -f "$prefix/system.reg"
if [ "${WINEARCH:-}" = win32 ]; then
  # A 64-bit prefix has the 64-bit system folder beside the 32-bit one: a 32-bit prefix must not.
  test ! -d "$prefix/drive_c/windows/syswow64"
fi
