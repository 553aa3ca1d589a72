#!/usr/bin/env bash
# page_memory.sh [CLI [BYTES]]: the peak memory (GNU time's maximum resident size) of zolvane-cli
# converting one generated page of BYTES bytes (default 1 GiB, the seeded corpus as one page) on one
# thread, in each of the ways that hold a page's text: plain, --extended, --report, both, and --diff.
# CLI defaults to the native build's. The page and the results go to build/page-memory, removed at
# the end; needs about three times BYTES of disk and GNU time (scripts/setup-bench.sh installs it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/native/cli/zolvane-cli}
bytes=${2:-1073741824}
generate=$root/build/native/bench/zolvane-bench-generate
work=$root/build/page-memory

[ -x "$cli" ] || { echo "page_memory: no program $cli (bash scripts/build.sh native)" >&2; exit 1; }
[ -x "$generate" ] || { echo "page_memory: no generator $generate (bash scripts/build.sh native)" >&2; exit 1; }
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/site"
"$generate" corpus "$work/site/big.html" "$bytes" --seed 7 >/dev/null

printf '%-18s %14s %10s %7s\n' "way" "peak RSS KiB" "seconds" "status"
for way in plain extended report report-extended diff; do
  rm -rf "$work/out" "$work/report.csv"
  mkdir -p "$work/out"
  case $way in
    plain) extra=(--redirect "$work/out") ;;
    extended) extra=(--redirect "$work/out" --extended) ;;
    report) extra=(--redirect "$work/out" --report "$work/report.csv") ;;
    report-extended) extra=(--redirect "$work/out" --extended --report "$work/report.csv") ;;
    diff) extra=(--diff) ;;
  esac
  /usr/bin/time -f '%M %e %x' -o "$work/time.txt" "$cli" --base-url www.example.com --web-root "$work/site" \
    -j 1 -q --on-error skip "${extra[@]}" >/dev/null 2>&1 || true
  read -r peak seconds status < <(tail -1 "$work/time.txt")
  printf '%-18s %14s %10s %7s\n' "$way" "$peak" "$seconds" "$status"
done
