#!/usr/bin/env bash
# stop_end_to_end.sh ZOLVANE_EXE STATUS_LINE_EXE CONTROL_CENTER_EXE WORKDIR: starts zolvane.exe in a
# fresh Wine prefix on a virtual display, runs it over 20,000 one-line pages without links, clicks
# Stop with the mouse as soon as the status line shows progress, and checks that the question to
# stop comes while the run is still going, and that Yes stops it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1 status_tool=$2 center_tool=$3 work=$4
# LC_ALL: the locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8
pages=20000

if [ "${5:-}" != --inside-display ]; then
  rm -rf "$work"
  mkdir -p "$work"
  bash "$root/scripts/wine-prefix.sh" "$work/prefix"
  exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" bash "$0" "$program" "$status_tool" "$center_tool" \
    "$work" --inside-display
fi

export WINEPREFIX=$work/prefix
fail() {
  echo "FAILED: $*" >&2
  import -window root "$work/failed.png" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true; exit 1; }
# Bounded waits: each step polls a few times a second for at most this many tries.
tries=${STOP_E2E_TRIES:-600}
status_line() { wine "$status_tool" 2>/dev/null | tr -d '\r' || true; }
# A top-level window whose caption matches this regular expression is up.
window_up() { xdotool search --name "$1" >/dev/null 2>&1; }
question='^Processing paused, stop it\?$'


# The site: pages of one line without links, in folders of a hundred.
site=$work/site
for ((folder = 0; folder < pages / 100; ++folder)); do
  mkdir -p "$site/d$folder"
  for ((page = 0; page < 100; ++page)); do printf '<p>page</p>\n' >"$site/d$folder/p$page.html"; done
done
win_site=$(winepath -w "$site")

source "$root/tests/ui/window_e2e.sh"
start_window "$program"
type_run "www.site.test" "*.html" "$win_site" "$win_site"

# Stop is clicked as soon as the processing pass shows its first page.
status=""
for _ in $(seq $tries); do
  status=$(status_line)
  case $status in "Processing files... (file "*) break ;; "Finished processing ("*) break ;; esac
  window_up "^No URLs converted$" && break
  sleep 0.1
done
case $status in "Processing files... (file "*) ;; *) fail "no progress shown; status line is \"$status\"" ;; esac
read -r x y < <(wine "$center_tool" 111 2>/dev/null | tr -d '\r') || fail "no Stop button"
xdotool mousemove "$x" "$y" click 1

# The question must come while the run goes on: its own closing box or its finished status line
# would mean the click waited for the run's end.
asked=""
for _ in $(seq $tries); do
  if window_up "$question"; then asked=yes; break; fi
  window_up "^No URLs converted$" && fail "the run ended before Stop was taken"
  status=$(status_line)
  case $status in "Finished processing ("*) fail "the run ended before Stop was taken" ;; esac
  sleep 0.1
done
[ -n "$asked" ] || fail "Stop brought no question; status line is \"$status\""

# Yes, the default button, stops the run.
box=$(xdotool search --name "$question" | head -1)
xdotool windowactivate --sync "$box" 2>/dev/null || xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
for _ in $(seq $tries); do
  status=$(status_line)
  case $status in "Stopped processing ("*) break ;; esac
  sleep 0.1
done
case $status in "Stopped processing ("*) ;; *) fail "status line after Yes is \"$status\"" ;; esac
import -window root "$work/screenshot.png" 2>/dev/null || true

xdotool key alt+F4
for _ in $(seq $tries); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the program did not end"
wait $pid || fail "exit code $?"
wineserver -k >/dev/null 2>&1 || true
echo "Stop was asked and taken during the run"
