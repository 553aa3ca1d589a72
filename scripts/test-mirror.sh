#!/usr/bin/env bash
# test-mirror.sh: the mirror check (scripts/mirror_check.py): a generated site served by a private
# nginx on loopback, mirrored with wget in four ways, converted with zolvane-cli --extended and held
# against wget's own converted copy, then opened from disk in headless Chromium with no network.
# Installs what it needs (scripts/setup-bench.sh) and builds the native zolvane-cli.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-bench.sh"
bash "$root/scripts/build.sh" native >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/zolvane-mirror.XXXXXX")
trap 'rm -rf "$work"' EXIT
LC_ALL=C.UTF-8 /usr/bin/python3 "$root/scripts/mirror_check.py" "$root/build/native${ZOLVANE_BUILD_SUFFIX:-}/cli/zolvane-cli" \
  "$work" "${ZOLVANE_MIRROR_PORT:-18931}"
