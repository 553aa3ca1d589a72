# window_e2e.sh: what the end-to-end scripts of the window share, sourced inside their virtual
# display with WINEPREFIX set and a fail function defined: starting zolvane.exe and typing a run.

# Starts PROGRAM and waits for its main window; sets pid and window. Wine's own fonts (the caption
# buttons' glyphs among them) are put where Wine looks for them, and without a window manager Wine
# draws the caption itself, as the window looks on Windows.
start_window() {
  if [ -d /usr/share/wine/fonts ]; then
    cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
  wine "$1" &
  pid=$!
  timeout 60 xdotool search --sync --name '^The Zolvane$' >/dev/null || fail "no window"
  window=$(xdotool search --name '^The Zolvane$' | head -1)
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
}

# Empties the focused field and types TEXT into it.
type_field() {
  xdotool key --clearmodifiers Home shift+End BackSpace
  xdotool type --delay 20 -- "$1"
}

# Types BASE_URL, FILTER, WEB_ROOT and STARTING_DIR into the four fields (the focus starts in the
# first, Tab moves on) and starts the run with Ctrl+S.
type_run() {
  type_field "$1"; xdotool key Tab
  type_field "$2"; xdotool key Tab
  type_field "$3"; xdotool key Tab
  type_field "$4"
  xdotool key ctrl+s
}
