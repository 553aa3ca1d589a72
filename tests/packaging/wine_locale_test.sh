#!/usr/bin/env bash
# wine_locale_test.sh SOURCE_DIR WORK_DIR: every Wine run the scripts make gets the UTF-8 locale
# C.UTF-8, whatever the caller's (none at all, or another one), so that Wine can make file names
# such as "café". Stand-ins for wine, wineboot and wineserver record the locale they were given.
set -euo pipefail
source_dir=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/bin"
for tool in wine wineboot wineserver; do
  cat >"$work/bin/$tool" <<'TOOL'
#!/bin/sh
echo "$(basename "$0") LC_ALL=${LC_ALL-unset}" >>"$LOCALE_RECORD"
# wineboot makes the prefix's registry, which wine-prefix.sh looks for.
[ "$(basename "$0")" = wineboot ] && : >"$WINEPREFIX/system.reg"
exit 0
TOOL
  chmod +x "$work/bin/$tool"
done

for caller in "" "LC_ALL=POSIX" "LANG=de_DE.ISO-8859-1"; do
  record=$work/record.txt
  : >"$record"
  # shellcheck disable=SC2086
  env -i PATH="$work/bin:/usr/bin:/bin" LOCALE_RECORD="$record" $caller \
    bash "$source_dir/scripts/wine-run.sh" program.exe || fail "wine-run.sh ($caller)"
  # shellcheck disable=SC2086
  env -i PATH="$work/bin:/usr/bin:/bin" LOCALE_RECORD="$record" $caller \
    bash "$source_dir/scripts/wine-prefix.sh" "$work/prefix" || fail "wine-prefix.sh ($caller)"
  [ -s "$record" ] || fail "no Wine run recorded ($caller)"
  if grep -v 'LC_ALL=C.UTF-8$' "$record"; then fail "a Wine run without LC_ALL=C.UTF-8 (caller: ${caller:-no locale})"; fi
done
echo "every Wine run got LC_ALL=C.UTF-8"
