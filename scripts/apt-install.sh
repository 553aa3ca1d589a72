#!/usr/bin/env bash
# apt-install.sh PACKAGE...: installs the packages that are missing, with no service started by the
# install (the checks and benchmarks start their own servers on loopback); does nothing when all are
# present.
set -euo pipefail
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# policy-rc.d is Debian's switch that keeps a package from starting a system-wide service; it is put
# in place only for the install, and only when the machine has none of its own.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  made_policy=1
fi
cleanup() { [ $made_policy -eq 1 ] && $sudo rm -f "$policy"; return 0; }
trap cleanup EXIT
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
