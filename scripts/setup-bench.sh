#!/usr/bin/env bash
# setup-bench.sh: installs what the benchmarks need beyond the builds (the web server and fetcher to
# compare with, GNU time for peak memory, gnuplot for the plots, strace to count system calls, perf to
# see where the time goes, and the browser the mirror check opens copies in); does nothing when all
# are present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"

# chromium and python3-websocket: the mirror check opens the converted copies from disk.
packages=(nginx wget time gnuplot-nox strace linux-perf chromium python3-websocket)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# The benchmark starts its own server on loopback; the package must not start a system-wide one.
# policy-rc.d is Debian's switch for that; it is put in place only for the install, and only when
# the machine has none of its own.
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
