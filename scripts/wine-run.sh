#!/usr/bin/env bash
# wine-run.sh: runs a Windows program of the build under Wine, in the prefix named by WINEPREFIX.
# Used as ctest's cross-compiling emulator; quiet, and without Wine's mono and gecko installers.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
exec wine "$@"
