#!/usr/bin/env bash
# installer_test.sh INSTALLER ZIP VERSION_INFO_EXE MANIFEST_INFO_EXE WORKDIR VERSION VERSION_QUAD: installs
# the installer silently into a fresh Wine prefix on a virtual display, for the current user (the
# default) and for all users (/ALLUSERS), and checks the folder, the files and their width, the
# shortcut, the uninstall key of each kind and the version resources, that the programs are stripped and
# the space the wizard asks for is what it wrote; starts and closes both installed
# programs, uninstalls silently and checks what is gone and what stays (once keeping the user's log and
# settings, once with /PURGE). Then installs over earlier installations of each kind and checks that one
# copy and one uninstall entry remain. Last it unpacks the portable zip and runs the program from it.
# The prefix is of the build's width (WINEARCH, ZOLVANE_WIDTH_BITS): the installer, which holds both
# widths, must install the programs of that width there. INSTALLER "-" tests the zip alone.
# Under Wine every process has administrator rights, so the rights an installer asks for are read
# from the execution level its manifest declares.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
installer=$1 zip=$2 version_info=$3 manifest_info=$4 work=$5 version=$6 version_quad=$7
# No menu entries of the test's shortcuts in the desktop of whoever runs it.
# LC_ALL: the locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8

if [ "${8:-}" != --inside-display ]; then
  [ "$installer" = - ] || [ -f "$installer" ] ||
    { echo "FAILED: no installer $installer (is makensis installed?)" >&2; exit 1; }
  [ -f "$zip" ] || { echo "FAILED: no zip $zip" >&2; exit 1; }
  rm -rf "$work"
  mkdir -p "$work"
  bash "$root/scripts/wine-prefix.sh" "$work/prefix"
  exec xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" \
    bash "$0" "$installer" "$zip" "$version_info" "$manifest_info" "$work" "$version" "$version_quad" --inside-display
fi

export WINEPREFIX=$work/prefix
drive=$WINEPREFIX/drive_c
# The step the checks follow (set by install and uninstall), named in a failure: the rounds repeat
# the same checks.
stage="setting up" installs=0
fail() { echo "FAILED ($stage): $*" >&2; wineserver -k >/dev/null 2>&1 || true; exit 1; }
# Every wait is bounded: a program that hangs fails the test instead of stalling it.
bounded() { timeout 120 "$@"; }
# Waits until every process of the prefix has ended: the uninstaller runs from a copy of itself
# and its first process returns at once.
settle() { bounded wineserver -w || fail "the prefix's processes did not end"; }

# Wine's own tools (reg, cmd) as 64-bit programs: with the 32-bit Wine installed beside the 64-bit
# one, "wine reg" would be the 32-bit reg, which sees the registry's 32-bit view. A 32-bit prefix
# (WINEARCH=win32) has the 32-bit tools alone.
wine_tool() {
  if [ "${WINEARCH:-}" != win32 ] && [ -x /usr/lib/wine/wine64 ]; then WINELOADER=/usr/lib/wine/wine64 /usr/lib/wine/wine64 "$@"; else wine "$@"; fi
}
# A folder of the prefix's shell, as Windows names it.
shell_folder() { wine_tool cmd /c echo "%$1%" | tr -d '\r'; }
user_programs_dir="$(shell_folder LOCALAPPDATA)\\Programs\\The Zolvane"
all_programs_dir='C:\Program Files\The Zolvane'
uninstall_subkey='Software\Microsoft\Windows\CurrentVersion\Uninstall\The Zolvane'
wow64_uninstall_key='HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\The Zolvane'
settings_key='HKCU\Software\Ombrix\The Zolvane'
user_shortcut="$(winepath -u "$(shell_folder APPDATA)")/Microsoft/Windows/Start Menu/Programs/The Zolvane.lnk"
all_shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/The Zolvane.lnk"
# Per kind of installation: its uninstall key and its Start-menu shortcut.
key_of() { if [ "$1" = user ]; then echo "HKCU\\$uninstall_subkey"; else echo "HKLM\\$uninstall_subkey"; fi; }
shortcut_of() { if [ "$1" = user ]; then echo "$user_shortcut"; else echo "$all_shortcut"; fi; }
other_kind() { if [ "$1" = user ]; then echo all; else echo user; fi; }
unix_dir() { local dir; dir=$(winepath -u "$1"); echo "${dir%/}"; }

# reg always answers: the key's name when it found what was asked, "Unable to find" when it did not.
# Silence is a reg that did not run (a program started while the prefix's server is ending can fail
# to start without a word): it is asked once more when that server has ended, and a second silence
# fails the test, so that a read that never happened is neither taken for an absent key nor compared
# as an empty value.
reg_answer() {
  local answer try
  for try in 1 2; do
    [ "$try" = 1 ] || { echo "reg query $* gave no answer; asking again" >&2; settle; }
    answer=$(wine_tool reg query "$@" 2>&1 | tr -d '\r') || true
    if grep -q -e '^HKEY_' -e 'Unable to find' <<<"$answer"; then
      printf '%s\n' "$answer"
      return 0
    fi
  done
  fail "reg query $* gave no answer, twice: $answer"
}
reg_value() {
  local answer
  answer=$(reg_answer "$1" /v "$2") || exit 1
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$answer"
}
has_key() {
  local answer
  answer=$(reg_answer "$1") || exit 1
  grep -q '^HKEY_' <<<"$answer"
}

width_bits=${ZOLVANE_WIDTH_BITS:-64}
# The width of the Windows program FILE (32 or 64), from the machine field of its PE header; "none"
# for a file that is not one.
pe_bits() {
  local file=$1 offset signature machine
  offset=$(od -An -t u4 -j 60 -N 4 "$file" 2>/dev/null | tr -d ' ') || { echo none; return; }
  [ -n "$offset" ] || { echo none; return; }
  signature=$(od -An -t x1 -j "$offset" -N 4 "$file" | tr -d ' ')
  machine=$(od -An -t x1 -j $((offset + 4)) -N 2 "$file" | tr -d ' ')
  case $signature:$machine in
    50450000:4c01) echo 32 ;;
    50450000:6486) echo 64 ;;
    *) echo none ;;
  esac
}
check_program_width() {
  local file=$1 bits
  bits=$(pe_bits "$file")
  [ "$bits" = "$width_bits" ] || fail "$file is $bits-bit, not the ${width_bits}-bit program of this system"
}

# A release program holds no debug sections: they are kept beside the build (packages/debug).
check_stripped() {
  local sections
  sections=$(x86_64-w64-mingw32-objdump -h "$1") || fail "$1 cannot be read as a program"
  ! grep -q '\.debug_' <<<"$sections" || fail "$1 holds debug sections"
}
# The space the wizard asks for (the generated file list's ZOLVANE_INSTALLED_KB of this width) is what
# the installation wrote, within 1 MiB.
check_installed_size() {
  local dir=$1 shown bytes=0 size name
  [ -n "${ZOLVANE_FILES_NSH:-}" ] || return 0
  shown=$(sed -n "s/^!define ZOLVANE_INSTALLED_KB_${width_bits} //p" "$ZOLVANE_FILES_NSH")
  [ -n "$shown" ] || fail "no size of the ${width_bits}-bit installation in $ZOLVANE_FILES_NSH"
  while read -r name; do
    size=$(stat -c %s "$dir/$name")
    bytes=$((bytes + size))
  done < <(expected_files; echo uninstall.exe)
  local written=$(((bytes + 1023) / 1024))
  local apart=$((written > shown ? written - shown : shown - written))
  [ "$apart" -le 1024 ] || fail "the wizard asks for ${shown} KiB and the installation wrote ${written} KiB"
}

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
  if [ -n "$name" ]; then
    grep -qxF "OriginalFilename=$name" <<<"$info" || fail "$file: $info"
    # The file's properties say the program's width (ZOLVANE_WIDTH_BITS, given by the build).
    grep -qx "FileDescription=The Zolvane.* (${width_bits}-bit)" <<<"$info" ||
      fail "$file: the description does not name the ${width_bits}-bit program: $info"
  fi
}

# zolvane.exe is started, its window awaited, and closed as the user would close it (Alt+F4, which
# the window takes as WM_CLOSE). The close is asked again, a bounded number of times, while the
# program runs: a window that has just come up may not take keys yet on a loaded machine. (Wine's
# taskkill cannot be used: with the 32-bit Wine installed beside the 64-bit one it finds no 64-bit
# process.)
run_window_program() {
  local program=$1
  wine "$program" &
  local pid=$!
  bounded xdotool search --sync --name '^The Zolvane$' >/dev/null || fail "no window of $program"
  local window
  window=$(xdotool search --name '^The Zolvane$' | head -1)
  for _ in $(seq 40); do
    kill -0 $pid 2>/dev/null || break
    xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+F4 >/dev/null 2>&1 || true
    timeout 2 tail --pid=$pid -f /dev/null 2>/dev/null || true
  done
  bounded tail --pid=$pid -f /dev/null || fail "$program did not end"
  wait $pid || fail "$program ended with exit status $?"
}

# The execution level that a program's manifest declares: what Windows asks of the user who starts it.
execution_level() {
  local manifest
  manifest=$(wine "$manifest_info" "$1" | tr -d '\r') || manifest=$(wine "$manifest_info" "$1" | tr -d '\r') ||
    fail "no manifest in $1"
  sed -n 's/.*requestedExecutionLevel level="\([A-Za-z]*\)".*/\1/p' <<<"$manifest"
}

check_installer_itself() {
  check_version_resource "$installer" ""
  # One installer for both systems: a 32-bit program, which a 32-bit Windows can start.
  [ "$(pe_bits "$installer")" = 32 ] || fail "the installer is $(pe_bits "$installer")-bit, not 32-bit"
  # Started by a standard user, it runs as that user: no administrator rights unless all users are chosen.
  [ "$(execution_level "$installer")" = asInvoker ] ||
    fail "the installer's manifest asks for \"$(execution_level "$installer")\", not asInvoker"
}

install() {
  installs=$((installs + 1))
  stage="after installation $installs, with $*"
  bounded wine "$installer" "$@" || fail "the installer ($*) ended with exit status $?"
  settle
}

uninstall() {
  local windows_dir=$1; shift
  stage="after uninstalling $windows_dir with $*"
  bounded wine "$windows_dir\\uninstall.exe" "$@" || fail "the uninstaller ($*) ended with exit status $?"
  settle
}

# Exactly one installation, of KIND (user or all) in WINDOWS_DIR: the package's files, the uninstaller
# and EXTRA files of the user's own; the kind's key and shortcut, and none of the other kind.
check_installed() {
  local kind=$1 windows_dir=$2 extra=${3:-}
  local dir key other
  dir=$(unix_dir "$windows_dir")
  key=$(key_of "$kind")
  other=$(other_kind "$kind")
  diff <( (expected_files; echo uninstall.exe; for name in $extra; do echo "$name"; done) | sort) \
    <(files_below "$dir") >"$work/files.diff" ||
    fail "$kind: files in $windows_dir differ from the package's (< expected, > installed): $(cat "$work/files.diff")"
  check_program_width "$dir/zolvane.exe"
  check_program_width "$dir/zolvane-cli.exe"
  check_stripped "$dir/zolvane.exe"
  check_stripped "$dir/zolvane-cli.exe"
  check_installed_size "$dir"
  [ -f "$(shortcut_of "$kind")" ] || fail "$kind: no Start-menu shortcut"
  [ ! -e "$(shortcut_of "$other")" ] || fail "$kind: a shortcut for $other stayed"
  local value
  value=$(reg_value "$key" DisplayName)
  [ "$value" = "The Zolvane" ] || fail "$kind: no uninstall key $key"
  ! has_key "$(key_of "$other")" || fail "$kind: an uninstall key for $other stayed"
  # On a 64-bit system the entry is in the registry's 64-bit view, where an earlier 64-bit installer
  # left its own: none in the 32-bit view, where a 32-bit installer writes by default.
  ! has_key "$wow64_uninstall_key" ||
    fail "$kind: an uninstall key in the registry's 32-bit view"
  # Each message shows the value that was compared, not a second read of it.
  value=$(reg_value "$key" DisplayVersion)
  [ "$value" = "$version" ] || fail "$kind: DisplayVersion is $value"
  value=$(reg_value "$key" UninstallString)
  [ "$value" = "\"$windows_dir\\uninstall.exe\"" ] || fail "$kind: UninstallString is $value"
  value=$(reg_value "$key" InstallLocation)
  [ "$value" = "$windows_dir" ] || fail "$kind: InstallLocation is $value, not $windows_dir"
  [ "$(execution_level "$windows_dir\\uninstall.exe")" = asInvoker ] || fail "the uninstaller asks for rights"
}

# No installation left: no key and no shortcut of either kind.
check_none_installed() {
  local kind
  for kind in user all; do
    [ ! -e "$(shortcut_of "$kind")" ] || fail "the $kind shortcut stayed"
    ! has_key "$(key_of "$kind")" || fail "the $kind uninstall key stayed"
  done
}

# Both installed programs run, carry their version, and the window program saves its settings when
# it closes: the user's data the uninstall must respect.
use_programs() {
  local windows_dir=$1
  check_version_resource "$windows_dir\\zolvane.exe" zolvane.exe
  check_version_resource "$windows_dir\\zolvane-cli.exe" zolvane-cli.exe
  [ "$(wine "$windows_dir\\zolvane-cli.exe" --version | tr -d '\r')" = \
    "zolvane-cli $version (${width_bits}-bit)" ] ||
    fail "the installed zolvane-cli.exe --version says otherwise"
  run_window_program "$windows_dir\\zolvane.exe"
  settle
  has_key "$settings_key\\General" || fail "zolvane.exe saved no settings"
}

# The user's log, and a file of the user's own that no uninstaller may take.
leave_users_files() {
  local dir
  dir=$(unix_dir "$1")
  printf 'a run of the user\r\n' >"$dir/zolvane.log"
  printf 'mine\r\n' >"$dir/notes.txt"
}
check_users_files_alone() {
  local dir kept
  dir=$(unix_dir "$1")
  kept=$(files_below "$dir" | tr '\n' ' ')
  [ "$kept" = "notes.txt zolvane.log " ] || fail "$1 holds: $kept"
  [ "$(cat "$dir/zolvane.log")" = $'a run of the user\r' ] || fail "the log in $1 changed"
}

# One round: install KIND into its default folder, use the programs, uninstall with UNINSTALL_ARGS,
# and check what went and what stayed.
install_round() {
  local kind=$1 windows_dir=$2 purge=$3; shift 3
  local dir
  dir=$(unix_dir "$windows_dir")
  if [ "$kind" = all ]; then install /S /ALLUSERS; else install /S; fi
  check_installed "$kind" "$windows_dir"
  use_programs "$windows_dir"
  leave_users_files "$windows_dir"
  [ "$purge" = yes ] && rm "$dir/notes.txt"

  uninstall "$windows_dir" "$@"
  check_none_installed
  if [ "$purge" = yes ]; then
    [ ! -e "$dir" ] || fail "after a purge the folder stayed, holding: $(files_below "$dir" | tr '\n' ' ')"
    ! has_key "$settings_key" || fail "the settings stayed after /PURGE"
    ! has_key 'HKCU\Software\Ombrix' || fail "the empty publisher key stayed after /PURGE"
  else
    check_users_files_alone "$windows_dir"
    has_key "$settings_key\\General" || fail "the settings went with a plain uninstall"
    rm -r "$dir"
  fi
}

# Installing over an earlier installation: the same kind keeps its folder, found from the uninstall
# entry; the other kind replaces it. Each time one copy and one entry remain, and the user's files stay.
upgrade_rounds() {
  local own='C:\Tools\Zolvane'
  install /S "/D=$own"
  check_installed user "$own"
  leave_users_files "$own"

  install /S
  check_installed user "$own" "notes.txt zolvane.log"
  [ ! -e "$(unix_dir "$user_programs_dir")" ] || fail "a second copy went into $user_programs_dir"

  install /S /ALLUSERS
  check_installed all "$all_programs_dir"
  check_users_files_alone "$own"

  # Without a choice, an upgrade keeps the kind it finds.
  install /S
  check_installed all "$all_programs_dir"

  install /S /CURRENTUSER
  check_installed user "$user_programs_dir"
  [ ! -e "$(unix_dir "$all_programs_dir")" ] || fail "the installation for all users left its folder"

  uninstall "$user_programs_dir" /S /PURGE
  check_none_installed
  [ ! -e "$(unix_dir "$user_programs_dir")" ] || fail "the last uninstall left its folder"
  rm -r "$(unix_dir "$own")"
}

if [ "$installer" != - ]; then
  check_installer_itself
  # For the current user, plain silent uninstall: the log and the settings stay.
  install_round user "$user_programs_dir" no /S
  # For all users, silent uninstall with /PURGE: the log and the settings go too.
  install_round all "$all_programs_dir" yes /S /PURGE
  upgrade_rounds
fi

# The portable zip: one folder with the same files, that runs where it is unpacked.
portable=$drive/portable
mkdir -p "$portable"
cmake -E chdir "$portable" cmake -E tar xf "$zip" || fail "the zip does not unpack"
diff <(expected_files | sed "s|^|zolvane-$version/|") <(files_below "$portable") >"$work/zip.diff" ||
  fail "the zip's files differ (< expected, > in the zip): $(cat "$work/zip.diff")"
check_program_width "$portable/zolvane-$version/zolvane.exe"
check_program_width "$portable/zolvane-$version/zolvane-cli.exe"
check_stripped "$portable/zolvane-$version/zolvane.exe"
check_stripped "$portable/zolvane-$version/zolvane-cli.exe"
[ "$(wine "C:\\portable\\zolvane-$version\\zolvane-cli.exe" --version | tr -d '\r')" = \
  "zolvane-cli $version (${width_bits}-bit)" ] || fail "the unpacked zolvane-cli.exe does not run"
check_version_resource "C:\\portable\\zolvane-$version\\zolvane.exe" zolvane.exe
check_version_resource "C:\\portable\\zolvane-$version\\zolvane-cli.exe" zolvane-cli.exe
run_window_program "C:\\portable\\zolvane-$version\\zolvane.exe"

wineserver -k >/dev/null 2>&1 || true
# Passed: the prefix is not needed to look into, and takes a gigabyte.
bash "$root/scripts/wine-prefix.sh" --remove "$WINEPREFIX"
if [ "$installer" != - ]; then
  echo "installed, used and uninstalled The Zolvane $version; the portable zip runs"
else
  echo "the portable zip of The Zolvane $version runs"
fi
