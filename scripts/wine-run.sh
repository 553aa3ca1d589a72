#!/usr/bin/env bash
# wine-run.sh: runs a Windows program of the build under Wine, in the prefix named by WINEPREFIX.
# Used as ctest's cross-compiling emulator; quiet, and without Wine's mono and gecko installers.
# Wine maps file names through the locale: without a UTF-8 one (LANG unset, as on a minimal
# system) a name such as "café" cannot be made. Every run gets the same, whatever the caller's.
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
