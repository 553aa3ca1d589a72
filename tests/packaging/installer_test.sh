#!/usr/bin/env bash
# installer_test.sh INSTALLER ZIP VERSION_INFO_EXE WORKDIR VERSION VERSION_QUAD: installs the installer
# silently into a fresh Wine prefix on a virtual display, checks the files, the shortcut, the uninstall
# key and the version resources, starts and closes both installed programs, uninstalls silently and
# checks what is gone and what stays; once keeping the user's log and settings, once with /PURGE.
# Then unpacks the portable zip and runs the program from it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
installer=$1 zip=$2 version_info=$3 work=$4 version=$5 version_quad=$6
# No menu entries of the test's shortcuts in the desktop of whoever runs it.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

if [ "${7:-}" != --inside-display ]; then
  [ -f "$installer" ] || { echo "FAILED: no installer $installer (is makensis installed?)" >&2; exit 1; }
  [ -f "$zip" ] || { echo "FAILED: no zip $zip" >&2; exit 1; }
  rm -rf "$work"
  mkdir -p "$work"
  bash "$root/scripts/wine-prefix.sh" "$work/prefix"
  exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
    bash "$0" "$installer" "$zip" "$version_info" "$work" "$version" "$version_quad" --inside-display
fi

export WINEPREFIX=$work/prefix
drive=$WINEPREFIX/drive_c
fail() { echo "FAILED: $*" >&2; wineserver -k >/dev/null 2>&1 || true; exit 1; }
# Every wait is bounded: a program that hangs fails the test instead of stalling it.
bounded() { timeout 120 "$@"; }
# Waits until every process of the prefix has ended: the uninstaller runs from a copy of itself
# and its first process returns at once.
settle() { bounded wineserver -w || fail "the prefix's processes did not end"; }

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\The Zolvane'
settings_key='HKCU\Software\Ombrix\The Zolvane'
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/The Zolvane.lnk"

reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }

# The files a package holds, as paths below its folder; the help pages are whatever help/ has.
expected_files() {
  {
    printf '%s\n' zolvane.exe zolvane-cli.exe
    if [ -d "$root/help" ]; then
      (cd "$root/help" && find . -type f \( -name '*.html' -o -name '*.htm' -o -name '*.css' -o -name '*.png' \
        -o -name '*.gif' -o -name '*.jpg' -o -name '*.jpeg' -o -name '*.svg' -o -name '*.ico' -o -name '*.hlp' \
        -o -name '*.cnt' \) | sed 's|^\./|help/|')
    fi
  } | sort
}
files_below() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

check_version_resource() {
  local file=$1 name=$2 info
  # A second try only for Wine itself: a program started while the prefix's server is ending can
  # fail to start; a file without the resource fails both.
  info=$(wine "$version_info" "$file" | tr -d '\r') || info=$(wine "$version_info" "$file" | tr -d '\r') ||
    fail "no version resource in $file"
  for line in "Fixed=$version_quad" "ProductName=The Zolvane" "FileVersion=$version" "ProductVersion=$version"; do
    grep -qxF "$line" <<<"$info" || fail "$file: version resource lacks $line: $info"
  done
  if [ -n "$name" ]; then grep -qxF "OriginalFilename=$name" <<<"$info" || fail "$file: $info"; fi
}

# zolvane.exe is started, its window awaited, and closed as the user would close it (WM_CLOSE).
run_window_program() {
  local program=$1
  wine "$program" &
  local pid=$!
  bounded xdotool search --sync --name '^The Zolvane$' >/dev/null || fail "no window of $program"
  bounded wine taskkill /im zolvane.exe >/dev/null 2>&1 || fail "taskkill could not close the window"
  bounded tail --pid=$pid -f /dev/null || fail "$program did not end"
  wait $pid || fail "$program ended with exit status $?"
}

check_installer_itself() {
  check_version_resource "$installer" ""
}

# One round: install into DIR (a Windows path; none for the default), use the programs, leave a log
# and a file of the user's own, uninstall with UNINSTALL_ARGS, and check the outcome.
install_round() {
  local windows_dir=$1 uninstall_args=$2 purge=$3
  local args=(/S)
  [ -n "$windows_dir" ] && args+=("/D=$windows_dir")
  [ -n "$windows_dir" ] || windows_dir='C:\Program Files\The Zolvane'
  local dir
  dir=$(winepath -u "$windows_dir")
  dir=${dir%/}

  bounded wine "$installer" "${args[@]}" || fail "the installer ended with exit status $?"
  settle

  # Exactly the package's files and the uninstaller.
  diff <( (expected_files; echo uninstall.exe) | sort) <(files_below "$dir") >"$work/files.diff" ||
    fail "installed files differ from the package's (< expected, > installed): $(cat "$work/files.diff")"
  [ -f "$shortcut" ] || fail "no Start-menu shortcut"
  [ "$(reg_value "$uninstall_key" DisplayName)" = "The Zolvane" ] || fail "no uninstall key"
  [ "$(reg_value "$uninstall_key" DisplayVersion)" = "$version" ] ||
    fail "DisplayVersion is $(reg_value "$uninstall_key" DisplayVersion)"
  [ "$(reg_value "$uninstall_key" UninstallString)" = "\"$windows_dir\\uninstall.exe\"" ] ||
    fail "UninstallString is $(reg_value "$uninstall_key" UninstallString)"
  [ "$(reg_value "$uninstall_key" InstallLocation)" = "$windows_dir" ] ||
    fail "InstallLocation is $(reg_value "$uninstall_key" InstallLocation)"

  check_version_resource "$windows_dir\\zolvane.exe" zolvane.exe
  check_version_resource "$windows_dir\\zolvane-cli.exe" zolvane-cli.exe
  [ "$(wine "$windows_dir\\zolvane-cli.exe" --version | tr -d '\r')" = "zolvane-cli $version" ] ||
    fail "the installed zolvane-cli.exe --version says otherwise"
  # The window program saves its settings when it closes: the user's data the uninstall must respect.
  run_window_program "$windows_dir\\zolvane.exe"
  settle
  has_key "$settings_key\\General" || fail "zolvane.exe saved no settings"

  printf 'a run of the user\r\n' >"$dir/zolvane.log"
  # A file of the user's own in the folder: the uninstaller removes only what it installed.
  [ "$purge" = yes ] || printf 'mine\r\n' >"$dir/notes.txt"

  bounded wine "$windows_dir\\uninstall.exe" $uninstall_args || fail "the uninstaller ended with exit status $?"
  settle

  [ ! -e "$shortcut" ] || fail "the shortcut stayed"
  ! has_key "$uninstall_key" || fail "the uninstall key stayed"
  if [ "$purge" = yes ]; then
    [ ! -e "$dir" ] || fail "after a purge the folder stayed, holding: $(files_below "$dir" | tr '\n' ' ')"
    ! has_key "$settings_key" || fail "the settings stayed after /PURGE"
    ! has_key 'HKCU\Software\Ombrix' || fail "the empty publisher key stayed after /PURGE"
  else
    local kept
    kept=$(files_below "$dir" | tr '\n' ' ')
    [ "$kept" = "notes.txt zolvane.log " ] || fail "after the uninstall the folder holds: $kept"
    [ "$(cat "$dir/zolvane.log")" = $'a run of the user\r' ] || fail "the log changed"
    has_key "$settings_key\\General" || fail "the settings went with a plain uninstall"
  fi
}

check_installer_itself
# Default folder, plain silent uninstall: the log and the settings stay.
install_round "" "/S" no
# A folder of the user's choice (without blanks: /D= takes no quotes, and Wine quotes an argument
# that has blanks), silent uninstall with /PURGE: the log and the settings go too.
install_round 'C:\Tools\Zolvane' "/S /PURGE" yes

# The portable zip: one folder with the same files, that runs where it is unpacked.
portable=$drive/portable
mkdir -p "$portable"
cmake -E chdir "$portable" cmake -E tar xf "$zip" || fail "the zip does not unpack"
diff <(expected_files | sed "s|^|zolvane-$version/|") <(files_below "$portable") >"$work/zip.diff" ||
  fail "the zip's files differ (< expected, > in the zip): $(cat "$work/zip.diff")"
[ "$(wine "C:\\portable\\zolvane-$version\\zolvane-cli.exe" --version | tr -d '\r')" = "zolvane-cli $version" ] ||
  fail "the unpacked zolvane-cli.exe does not run"
run_window_program "C:\\portable\\zolvane-$version\\zolvane.exe"

wineserver -k >/dev/null 2>&1 || true
echo "installed, used and uninstalled The Zolvane $version; the portable zip runs"
