#!/usr/bin/env bash
# run.sh: builds the program and runs its main job.
#   1. zolvane-cli converts the sample site into a scratch redirection tree and shows what it did.
#   2. zolvane.exe, the window program, starts under Wine (where the host is not Windows) in a Wine
#      prefix of its own. With a display it stays until you close it; without one (a server, CI) it
#      starts on a virtual display, a screenshot of its window is saved, and it is closed again.
# run.sh --cli runs step 1 only.
set -euo pipefail
# A shell started with no environment (env -i) gives itself a PATH but hands none to the tools it starts.
export PATH
root=$(cd "$(dirname "$0")/.." && pwd)
suffix=${ZOLVANE_BUILD_SUFFIX:-}  # the build trees build.sh uses (build/native-x with -x)
exe="$root/build/windows$suffix/ui/zolvane.exe"
# LC_ALL: the locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEPREFIX="$root/build/run-wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8

# Step 2 without a display: the window on a virtual one, shown in a screenshot, then closed.
if [ "${1:-}" = --inside-display ]; then
  # No window manager on the virtual display: Wine draws the caption itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wine "$exe" &
  pid=$!
  status=0
  if timeout 60 xdotool search --sync --name '^The Zolvane$' >/dev/null; then
    shot="$root/build/zolvane-window.png"
    import -window root "$shot" && convert "$shot" -trim +repage "$shot"
    echo "No display here: zolvane.exe ran on a virtual display; its window is in build/zolvane-window.png"
    window=$(xdotool search --name '^The Zolvane$' | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    xdotool key alt+F4
  else
    echo "zolvane.exe did not show its window" >&2
    status=1
  fi
  for _ in $(seq 80); do kill -0 $pid 2>/dev/null || break; sleep 0.25; done
  kill -0 $pid 2>/dev/null && { echo "zolvane.exe did not close" >&2; status=1; }
  wineserver -k >/dev/null 2>&1 || true
  exit $status
fi

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native

cli="$root/build/native$suffix/cli/zolvane-cli"
out="$root/build/sample-output"
rm -rf "$out"
echo "== zolvane-cli is built as $cli"

# The redirection directory is made by zolvane-cli itself: its parent, build/, is there.
echo "== zolvane-cli --base-url www.example.com --web-root samples/site --redirect build/sample-output"
cd "$root"
status=0
"$cli" --base-url www.example.com --web-root samples/site --redirect build/sample-output \
  --log build/sample-output.log </dev/null || status=$?
echo "== exit status $status"
echo "== the converted tree"
(cd "$out" && find . -type f | sort)
echo "== what changed (original pages left, converted right)"
diff -ru samples/site "$out" | grep -v '^Only in samples/site' || true
[ "${1:-}" = --cli ] && exit $status

echo "== the window program"
bash "$root/scripts/build.sh" windows >/dev/null
# A prefix that cannot start a program (one made before Wine's 32-bit half was installed, or left
# half made) is made anew.
if [ ! -f "$WINEPREFIX/system.reg" ] || ! timeout 120 wine cmd /c exit >/dev/null 2>&1; then
  bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
fi
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting $exe under Wine; close its window to end."
  exec wine "$exe"
fi
# The prefix's look above started Wine's processes without a display; left running, they would
# keep the window program from the virtual display.
wineserver -k >/dev/null 2>&1 || true
exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" bash "$0" --inside-display
