#!/usr/bin/env bash
# xvfb-run-test.sh PROGRAM [ARGS...]: runs a window test program of the windows build under Wine on
# a private virtual display, so that it runs where there is no display (CI, a terminal over ssh).
# WINEPREFIX names a prefix of the window tests' own: Wine's desktop process belongs to a prefix and
# keeps the display it was started with, so no program without the display may share it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The locale every Wine run of the scripts gets (scripts/wine-run.sh).
export LC_ALL=C.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

inside_display() {
  # There is no window manager on the virtual display: Wine draws the frames itself, and does not
  # wait for a manager to acknowledge each window it hides.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  status=0
  "$root/scripts/wine-run.sh" "$@" || status=$?
  # The desktop process must not outlive the display.
  wineserver -k >/dev/null 2>&1 || true
  return $status
}

if [ "${1:-}" = --inside-display ]; then
  shift
  inside_display "$@"
  exit $?
fi
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" --inside-display "$@"
