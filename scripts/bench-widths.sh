#!/usr/bin/env bash
# bench-widths.sh [TURNS]: the rewriter's speed in the 64-bit windows build beside the 32-bit one,
# both under Wine, on the same seeded 64 MiB corpus in the same run. Each turn runs zolvane-cli.exe
# of each width in turn on a site of the corpus page and on a site of one tiny page, in a prefix of
# its own width; the difference of the two is the conversion of the corpus, without Wine's start.
# Prints the median of TURNS (default 5) for each width. Uses build/native for the corpus generator
# and build/windows and build/windows32 (with ZOLVANE_BUILD_SUFFIX as scripts/build.sh) for the programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
turns=${1:-5}
suffix=${ZOLVANE_BUILD_SUFFIX:-}
gen=$root/build/native$suffix/bench/zolvane-bench-generate
work=$(mktemp -d)
trap 'for p in "$work"/prefix-*; do bash "$root/scripts/wine-prefix.sh" --remove "$p"; done; rm -rf "$work"' EXIT
# LC_ALL: the locale every Wine run of the scripts gets (scripts/wine-run.sh).
export WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8

[ -x "$gen" ] || { echo "bench-widths: build the native build first (bash scripts/build.sh native)" >&2; exit 1; }
mkdir -p "$work/big" "$work/small"
"$gen" corpus "$work/big/corpus.html" 67108864 --seed 1 >/dev/null
printf '<a href="http://www.example.com/a.html">a</a>\n' >"$work/small/a.html"
bytes=$(stat -c %s "$work/big/corpus.html")

declare -A cli=([64]=$root/build/windows$suffix/cli/zolvane-cli.exe [32]=$root/build/windows32$suffix/cli/zolvane-cli.exe)
declare -A arch=([64]=win64 [32]=win32)
for width in 64 32; do
  [ -f "${cli[$width]}" ] || { echo "bench-widths: ${cli[$width]} is not built" >&2; exit 1; }
  WINEARCH=${arch[$width]} bash "$root/scripts/wine-prefix.sh" "$work/prefix-$width"
done

# Seconds of one run of the width's program on a site, converted into a scratch tree.
run_seconds() {
  local width=$1 site=$2 out
  out=$(mktemp -d "$work/out-XXXX")
  local started ended
  export WINEPREFIX=$work/prefix-$width
  local site_path out_path
  site_path=$(winepath -w "$site")
  out_path=$(winepath -w "$out")
  started=$(date +%s.%N)
  wine "${cli[$width]}" --base-url www.example.com --web-root "$site_path" --redirect "$out_path" --no-backups \
    --quiet >/dev/null
  ended=$(date +%s.%N)
  rm -rf "$out"
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.6f", b - a }'
}

declare -A speeds=([64]="" [32]="")
for ((turn = 0; turn < turns; turn++)); do
  for width in 64 32; do
    big=$(run_seconds "$width" "$work/big")
    small=$(run_seconds "$width" "$work/small")
    speeds[$width]+="$(awk -v n="$bytes" -v b="$big" -v s="$small" 'BEGIN { printf "%.3f", n / (b - s) / 1e6 }')"$'\n'
  done
done
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m64=$(printf '%s' "${speeds[64]}" | median)
m32=$(printf '%s' "${speeds[32]}" | median)
echo "rewriting the 64 MiB corpus under Wine, median of $turns turns: 64-bit $m64 MB/s, 32-bit $m32 MB/s," \
  "32-bit / 64-bit $(awk -v a="$m32" -v b="$m64" 'BEGIN { printf "%.3f", a / b }')"
