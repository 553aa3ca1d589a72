#!/usr/bin/env bash
# compare_rewrite.sh REV [ROUNDS]: RewritePage of this tree beside RewritePage of commit REV, in one
# run. Both are Release builds of the rewrite benchmark over the same seeded corpus; the rounds take
# them in turn (REV first), each round giving each side the median of 5 repetitions, so that the
# machine's drift falls on both alike. Prints every round, the median of each side and the ratios.
#
# REV is built in a scratch work tree of its own, removed at the end. Nothing is installed: the
# builds need what scripts/bench.sh needs (the benchmark library among them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:?usage: compare_rewrite.sh REV [ROUNDS]}
rounds=${2:-7}
data=$root/build/bench-data
corpus=$data/corpus.html

fail() { echo "compare_rewrite: $*" >&2; exit 1; }

scratch=$(mktemp -d /tmp/zolvane-compare-XXXXXX)
cleanup() { git -C "$root" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true; rm -rf "$scratch"; }
trap cleanup EXIT
git -C "$root" worktree add --detach "$scratch/tree" "$rev" >/dev/null 2>&1 || fail "cannot check out $rev"

build() {  # source tree, build folder
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$2" -j "$(nproc)" --target zolvane-bench-generate zolvane_bench_rewrite >/dev/null ||
    fail "the Release build of $1 failed"
}
build "$scratch/tree" "$scratch/build"
build "$root" "$root/build/bench"
old=$scratch/build/bench/zolvane_bench_rewrite
new=$root/build/bench/bench/zolvane_bench_rewrite

# The corpus of scripts/bench.sh: 64 MiB of generated pages, seed 1.
mkdir -p "$data"
if [ ! -s "$corpus" ]; then
  "$root/build/bench/bench/zolvane-bench-generate" corpus "$corpus" 67108864 --seed 1 >/dev/null ||
    fail "generating the corpus failed"
fi

# One side's median bytes per second over 5 repetitions, in MB/s.
measure() {
  ZOLVANE_BENCH_CORPUS=$corpus "$1" --benchmark_filter=BM_RewritePage --benchmark_repetitions=5 \
    --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    awk -F'"' '/"name":/ { name = $4 } /"bytes_per_second":/ { if (name ~ /_median$/) { split($3, v, /[:,]/); printf "%.1f\n", v[2] / 1e6 } }'
}

olds=() news=()
for (( i = 1; i <= rounds; i++ )); do
  o=$(measure "$old"); n=$(measure "$new")
  [ -n "$o" ] && [ -n "$n" ] || fail "a benchmark run gave no figure"
  olds+=("$o") news+=("$n")
  echo "round $i: $rev $o MB/s, this tree $n MB/s"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
old_median=$(printf '%s\n' "${olds[@]}" | median)
new_median=$(printf '%s\n' "${news[@]}" | median)
pair_median=$(for (( i = 0; i < rounds; i++ )); do awk -v a="${news[$i]}" -v b="${olds[$i]}" 'BEGIN { print a / b }'; done | median)
echo ""
echo "RewritePage, median of $rounds rounds: $rev $old_median MB/s, this tree $new_median MB/s"
awk -v a="$new_median" -v b="$old_median" -v p="$pair_median" \
  'BEGIN { printf "this tree / %s = %.3f (of the medians), %.3f (median of the rounds'"'"' ratios)\n", "'"$rev"'", a / b, p }'
