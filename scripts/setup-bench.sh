#!/usr/bin/env bash
# setup-bench.sh: installs what the benchmarks need beyond the builds (the web server and fetcher to
# compare with, GNU time for peak memory, gnuplot for the plots, strace to count system calls, perf
# for the profiles RESULTS.md quotes, and the browser the mirror check opens copies in); does nothing
# when all are present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# chromium and python3-websocket: the mirror check opens the converted copies from disk.
bash "$root/scripts/apt-install.sh" nginx wget time gnuplot-nox strace linux-perf chromium python3-websocket
