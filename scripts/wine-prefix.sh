#!/usr/bin/env bash
# wine-prefix.sh DIR: makes a fresh Wine prefix in DIR for one test run. WINEARCH=win32 makes it a
# 32-bit system (the 32-bit build's tests), win64 or unset a 64-bit one.
# wine-prefix.sh --remove DIR: once the prefix's programs have ended, removes it (a prefix takes
# about a gigabyte, a 64-bit one with its 32-bit half more).
set -euo pipefail
if [ "${1:-}" = --remove ]; then
  prefix=$2
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix timeout 60 wineserver -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
  fi
  exit 0
fi
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
# The locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8
wineboot -i >/dev/null 2>&1
wineserver -w
test -f "$prefix/system.reg"
if [ "${WINEARCH:-}" = win32 ]; then
  # A 64-bit prefix has the 64-bit system folder beside the 32-bit one: a 32-bit prefix must not.
  test ! -d "$prefix/drive_c/windows/syswow64"
fi
