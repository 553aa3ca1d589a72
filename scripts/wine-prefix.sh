#!/usr/bin/env bash
# wine-prefix.sh DIR: makes a fresh Wine prefix in DIR for one test run.
set -euo pipefail
prefix=$1
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
wineboot -i >/dev/null 2>&1
wineserver -w
test -f "$prefix/system.reg"
