#!/usr/bin/env bash
# setup_cli_test.sh SOURCE_DIR WORK_DIR: scripts/setup.sh --cli asks only for what the native
# zolvane-cli needs and leaves the package system's architectures alone; stand-ins for dpkg,
# dpkg-query and apt-get record what it asks (every package missing, so all are installed).
set -euo pipefail
source_dir=$1 work=$2
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/bin"
record=$work/record.txt
for tool in dpkg dpkg-query apt-get sudo; do
  cat >"$work/bin/$tool" <<TOOL
#!/bin/sh
echo "$tool \$*" >>"$record"
case "$tool \$1" in
  "dpkg --print-architecture") echo amd64 ;;
  "dpkg-query -W") exit 1 ;;
  "sudo "*) exec "\$@" ;;
esac
exit 0
TOOL
  chmod +x "$work/bin/$tool"
done

: >"$record"
PATH="$work/bin:$PATH" bash "$source_dir/scripts/setup.sh" --cli || fail "setup.sh --cli: exit status $?"
installed=$(sed -n 's/^apt-get install -y --no-install-recommends //p' "$record")
[ "$installed" = "cmake g++ ninja-build libcli11-dev" ] || fail "setup.sh --cli installed \"$installed\""
grep -q -- '--add-architecture' "$record" && fail "setup.sh --cli added an architecture"

status=0
PATH="$work/bin:$PATH" bash "$source_dir/scripts/setup.sh" --everything 2>/dev/null || status=$?
[ $status -eq 64 ] || fail "an unknown option gave exit status $status"
echo "setup.sh --cli asks for the native command line's packages alone"
