#!/usr/bin/env bash
# keys_end_to_end.sh ZOLVANE_EXE STATUS_LINE_EXE WORKDIR: starts zolvane.exe in a fresh Wine prefix
# on a virtual display, converts a small site by keystrokes alone, closes it with Alt+F4, and checks
# the converted tree and the histories in the registry. Leaves WORKDIR/screenshot.png behind.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$1 status_tool=$2 work=$3
# LC_ALL: the locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8

if [ "${4:-}" != --inside-display ]; then
  rm -rf "$work"
  mkdir -p "$work"
  bash "$root/scripts/wine-prefix.sh" "$work/prefix"
  exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" bash "$0" "$program" "$status_tool" "$work" --inside-display
fi

export WINEPREFIX=$work/prefix
fail() { echo "FAILED: $*" >&2; wineserver -k >/dev/null 2>&1 || true; exit 1; }
# Bounded waits: each step polls a few times a second for at most this many tries.
tries=240

# The site: a page at the root and one below it.
site=$work/site
mkdir -p "$site/docs"
printf '<a href="http://www.site.test/docs/a.html">a</a>\n' >"$site/index.html"
printf '<a href="/index.html">home</a> <img src="http://www.site.test/img/x.gif">\n' >"$site/docs/a.html"
win_site=$(winepath -w "$site")

source "$root/tests/ui/window_e2e.sh"
start_window "$program"
type_run "www.site.test" "*.html" "$win_site" "$win_site\\docs"

status=""
for _ in $(seq $tries); do
  status=$(wine "$status_tool" 2>/dev/null | tr -d '\r') || true
  case $status in "Finished processing ("*")...") break ;; esac
  sleep 0.25
done
case $status in "Finished processing ("*")...") ;; *) fail "status line is \"$status\"" ;; esac
# The window alone: the root window cut down to what is not background.
import -window root "$work/screen.png" && convert "$work/screen.png" -trim +repage "$work/screenshot.png" ||
  fail "no screenshot"

xdotool key alt+F4
for _ in $(seq $tries); do kill -0 $pid 2>/dev/null || break; sleep 0.25; done
kill -0 $pid 2>/dev/null && fail "the program did not end"
wait $pid || fail "exit code $?"

# Only the Starting Directory's tree was converted; the page above it is as it was.
[ "$(cat "$site/docs/a.html")" = '<a href="../index.html">home</a> <img src="../img/x.gif">' ] ||
  fail "docs/a.html is $(cat "$site/docs/a.html")"
[ "$(cat "$site/index.html")" = '<a href="http://www.site.test/docs/a.html">a</a>' ] || fail "index.html changed"
[ -f "$site/docs/a.html.bak" ] || fail "no backup"

history() {
  wine reg query "HKCU\\Software\\Ombrix\\The Zolvane\\$1" /v a 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *a *REG_SZ *//p'
}
[ "$(history 'Base URL MRU')" = "www.site.test" ] || fail "Base URL history: $(history 'Base URL MRU')"
[ "$(history 'Filter MRU')" = "*.html" ] || fail "Filter history: $(history 'Filter MRU')"
[ "$(history 'Web Root Dir MRU')" = "$win_site" ] || fail "Web Root history: $(history 'Web Root Dir MRU')"
[ "$(history 'Starting Dir MRU')" = "$win_site\\docs" ] || fail "Starting history: $(history 'Starting Dir MRU')"
wineserver -k >/dev/null 2>&1 || true
echo "converted by keys; screenshot in $work/screenshot.png"
