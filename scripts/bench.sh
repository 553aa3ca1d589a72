#!/usr/bin/env bash
# bench.sh [PART...]: builds a Release build in build/bench, makes the seeded data in build/bench-data
# (kept for the next run while its recipe is unchanged), runs the benchmarks and prints each ratio of
# two things measured side by side in this run. PARTs: rewrite, runs, wget, scale, jobs, limit, locks,
# complete, guides (default all).
#
# Environment: ZOLVANE_BENCH_REPS (repetitions of each timed pair, default 5), ZOLVANE_BENCH_BIG_REPS
# (of the larger tree, default 3), ZOLVANE_BENCH_PORT (loopback port of the private web server,
# default 47813), ZOLVANE_BENCH_SCALE (10 or 5; by default 10 when the disk has room),
# ZOLVANE_BENCH_SETUP (0: the tools as they are installed, without scripts/setup-bench.sh; the
# speed-up plot is then left out when gnuplot is missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
data=$root/build/bench-data
reps=${ZOLVANE_BENCH_REPS:-5}
big_reps=${ZOLVANE_BENCH_BIG_REPS:-3}
port=${ZOLVANE_BENCH_PORT:-47813}
host=127.0.0.1:$port
parts=${*:-rewrite runs wget scale jobs limit locks complete guides}
cores=$(nproc)
summary=$data/summary.txt

want() { [[ " $parts " == *" $1 "* ]]; }
say() { printf '%s\n' "$*" | tee -a "$summary"; }
fail() { echo "bench: $*" >&2; exit 1; }

# --- tools, build ---------------------------------------------------------------------------------
[ "${ZOLVANE_BENCH_SETUP:-1}" = 0 ] || bash "$root/scripts/setup-bench.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(zolvane-bench-generate zolvane_bench_rewrite)
if want runs || want wget || want scale || want jobs || want limit || want locks || want complete || want guides; then
  # wget alone can be measured before the program exists; the runs cannot.
  if cmake --build "$build" --target help | grep -q '^zolvane-cli:'; then targets+=(zolvane-cli); fi
fi
if want limit || want locks; then targets+=(zolvane-bench-limit); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null || fail "the Release build failed"
gen=$build/bench/zolvane-bench-generate
cli=$(find "$build" -name zolvane-cli -type f -perm -u+x | head -n 1)
limit_program=$build/bench/zolvane-bench-limit

mkdir -p "$data"
: >"$summary"
say "Cores (nproc): $cores"

# --- data -----------------------------------------------------------------------------------------
# A data set is remade only when its recipe (arguments and generator sources) changes.
recipe_hash=$(cat "$root"/bench/page_generator.cpp "$root"/bench/modern_page_generator.cpp "$root"/bench/dense_page_generator.cpp \
  "$root"/bench/tree_generator.cpp "$root"/bench/generate_corpus.cpp | sha256sum | cut -c1-16)
# make_data NAME PATH ARGS...: PATH is what it checks; ARGS are the generator's own arguments.
make_data() {
  local name=$1 target=$2; shift 2
  local stamp="$data/$name.stamp" want_stamp="$recipe_hash $*"
  if [ -e "$target" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want_stamp" ]; then return 0; fi
  rm -rf "$target" "$stamp"
  echo "generating $name ..."
  "$gen" "$@" >"$data/$name.info" || fail "generating $name failed"
  echo "$want_stamp" >"$stamp"
}
gen_corpus() { make_data corpus "$data/corpus.html" corpus "$data/corpus.html" 67108864 --seed 1; }
gen_modern_corpus() {
  make_data modern-corpus "$data/modern-corpus.html" modern-corpus "$data/modern-corpus.html" 67108864 --seed 1 \
    --alias example.com
}
gen_dense_corpus() { make_data dense-corpus "$data/dense-corpus.html" dense-corpus "$data/dense-corpus.html" 67108864 --seed 1; }
gen_tree() {  # name, pages, directories
  make_data "$1" "$data/$1" tree "$data/$1" "$2" "$3" $(( $2 * 10000 )) --depth 6 --seed 2 --host "$host"
}
# URL-dense pages in a shallow, wide tree, as generated documentation is laid out.
gen_dense_tree() {  # name, pages, directories
  make_data "$1" "$data/$1" tree "$data/$1" "$2" "$3" $(( $2 * 10000 )) --depth 2 --seed 4 --host "$host" --url-dense
}
# One URL-dense page of 134 MB, a huge sitemap, as the web root's only file.
gen_dense_page() {
  mkdir -p "$data/dense-page"
  make_data dense-page "$data/dense-page/index.html" dense-page "$data/dense-page/index.html" 134217728 --seed 3 \
    --host "$host"
}

# What the generator said of a tree: "20000 pages in 400 directories, at most 75 in one directory, 205014131 bytes".
tree_shape() {
  local info=$data/$1.info
  echo "$(sed -n 2p "$info" | sed 's/^pages \([0-9]*\)/\1 pages/'), $(head -n 1 "$info" | cut -d, -f1 | awk '{ print $2 }') bytes"
}
largest_directory() { sed -n 2p "$data/$1.info" | sed -n 's/.*at most \([0-9]*\) in one directory.*/\1/p'; }

# --- measuring helpers ----------------------------------------------------------------------------
now_us() { echo $(( $(date +%s%N) / 1000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
verdict() {  # value, comparison (le|ge), limit
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN { ok = (op == "le") ? (v <= l) : (v >= l); print ok ? "met" : "NOT met" }'
}

# Runs a command with GNU time and leaves "microseconds peak_kib" in measured_us and measured_kib.
# The command's own output goes to $data/last-run.log; a failing command ends the benchmark, since
# its time would mean nothing.
measured_us=0 measured_kib=0
timed() {
  local t0 t1 status=0
  # What the steps before left to write back to the disk is written first, so that it falls on
  # none of the commands timed.
  sync
  t0=$(now_us)
  /usr/bin/time -v -o "$data/last-time.txt" "$@" >"$data/last-run.log" 2>&1 || status=$?
  t1=$(now_us)
  if [ $status -ne 0 ]; then
    cat "$data/last-run.log" >&2
    fail "'$*' exited with $status"
  fi
  measured_us=$(( t1 - t0 ))
  measured_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$data/last-time.txt")
}

# One round per repetition, the three side by side so that the machine's noise falls on all alike:
# cp -r of the tree, a run into a redirection tree, a run in place with backups on a fresh copy.
# With a thread count as the third argument, each round also makes both runs with --jobs of that
# count, whose trees must be the same as the others, byte for byte.
# Each output is removed before it is made again (untimed); the first round only warms up.
# Leaves the medians in run_cp, run_redirect, run_in_place (microseconds) and run_redirect_kib,
# run_in_place_kib (peak resident memory), and those of the other count in run_redirect_also,
# run_in_place_also, run_redirect_also_kib, run_in_place_also_kib.
run_cp=0 run_redirect=0 run_in_place=0 run_redirect_kib=0 run_in_place_kib=0
run_redirect_also=0 run_in_place_also=0 run_redirect_also_kib=0 run_in_place_also_kib=0
compare_runs() {  # tree, repetitions, [thread count]
  local tree=$1 n=$2 also=${3:-} i
  local work=$data/work copy=$data/copy redir=$data/redir
  local cp_times=() redir_times=() place_times=() redir_peaks=() place_peaks=() report_times=()
  local also_redir_times=() also_place_times=() also_redir_peaks=() also_place_peaks=()
  for (( i = 0; i <= n; i++ )); do
    rm -rf "$copy"
    timed cp -r "$tree" "$copy"
    [ $i -gt 0 ] && cp_times+=("$measured_us")
    rm -rf "$copy"

    rm -rf "$redir" && mkdir -p "$redir"
    timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$redir" --on-error skip --quiet
    [ $i -gt 0 ] && { redir_times+=("$measured_us"); redir_peaks+=("$measured_kib"); }

    # The same run with the link report, which reads every link's target after the walk.
    rm -rf "$redir" && mkdir -p "$redir"
    timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$redir" --on-error skip --quiet \
      --report "$data/links.csv"
    [ $i -gt 0 ] && report_times+=("$measured_us")

    rm -rf "$work" && cp -r "$tree" "$work"
    timed "$cli" --base-url "$host" --web-root "$work" --on-error skip --quiet
    [ $i -gt 0 ] && { place_times+=("$measured_us"); place_peaks+=("$measured_kib"); }

    if [ -n "$also" ]; then
      rm -rf "$redir-also" && mkdir -p "$redir-also"
      timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$redir-also" --on-error skip --quiet --jobs "$also"
      [ $i -gt 0 ] && { also_redir_times+=("$measured_us"); also_redir_peaks+=("$measured_kib"); }
      same_tree "$redir" "$redir-also" "--jobs $also, redirected,"
      rm -rf "$redir-also"

      rm -rf "$work-also" && cp -r "$tree" "$work-also"
      timed "$cli" --base-url "$host" --web-root "$work-also" --on-error skip --quiet --jobs "$also"
      [ $i -gt 0 ] && { also_place_times+=("$measured_us"); also_place_peaks+=("$measured_kib"); }
      same_tree "$work" "$work-also" "--jobs $also, in place,"
      rm -rf "$work-also"
    fi
  done
  check_outputs "$tree" "$redir" "$work"
  run_cp=$(printf '%s\n' "${cp_times[@]}" | median)
  run_redirect=$(printf '%s\n' "${redir_times[@]}" | median)
  run_report=$(printf '%s\n' "${report_times[@]}" | median)
  report_rows=$(( $(wc -l <"$data/links.csv") - 1 ))
  run_in_place=$(printf '%s\n' "${place_times[@]}" | median)
  run_redirect_kib=$(printf '%s\n' "${redir_peaks[@]}" | median)
  run_in_place_kib=$(printf '%s\n' "${place_peaks[@]}" | median)
  if [ -n "$also" ]; then
    run_redirect_also=$(printf '%s\n' "${also_redir_times[@]}" | median)
    run_in_place_also=$(printf '%s\n' "${also_place_times[@]}" | median)
    run_redirect_also_kib=$(printf '%s\n' "${also_redir_peaks[@]}" | median)
    run_in_place_also_kib=$(printf '%s\n' "${also_place_peaks[@]}" | median)
  fi
  rm -rf "$work" "$redir"
}

# Another thread count must give the same tree, byte for byte: a fast run that differs proves nothing.
same_tree() {  # one output, the other, what the other is
  diff -r -q "$1" "$2" >/dev/null || fail "$3 gives other output than the run beside it"
}

# A fast run that converted nothing would prove nothing: both modes must give the same pages, and
# they must differ from the originals.
check_outputs() {  # tree, redirection output, in-place output
  local redirected=$2
  # The redirection tree may mirror the web root below a directory of its own name.
  [ -f "$redirected/index.html" ] || redirected=$(dirname "$(find "$2" -name index.html -printf '%d %p\n' | sort -n | head -n 1 | cut -d' ' -f2-)")
  diff -r -q -x '*.bak' -x '*.gif' -x '*.js' "$redirected" "$3" >/dev/null || fail "the redirected pages differ from the pages converted in place"
  if diff -r -q --exclude='*.bak' "$1" "$3" >/dev/null; then fail "the run converted nothing"; fi
  [ "$(find "$3" -name '*.bak' | wc -l)" -gt 0 ] || fail "the run in place kept no backups"
}

# --- the rewriter beside plain copies -------------------------------------------------------------
bench_rewrite() {
  gen_corpus
  gen_modern_corpus
  gen_dense_corpus
  ZOLVANE_BENCH_CORPUS=$data/corpus.html ZOLVANE_BENCH_MODERN_CORPUS=$data/modern-corpus.html \
    ZOLVANE_BENCH_DENSE_CORPUS=$data/dense-corpus.html \
    "$build/bench/zolvane_bench_rewrite" \
    --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.5 \
    --benchmark_out="$data/rewrite.json" --benchmark_out_format=json
  # name -> median bytes per second
  local medians
  medians=$(awk -F'"' '/"name":/ { name = $4 } /"bytes_per_second":/ { if (name ~ /_median$/) { split($3, v, /[:,]/); print name, v[2] + 0 } }' "$data/rewrite.json")
  local rw copy byte
  rw=$(awk '/^BM_RewritePage\// { print $2 }' <<<"$medians")
  local extended modern_extended modern_plain
  extended=$(awk '/^BM_RewritePageExtended\// { print $2 }' <<<"$medians")
  modern_extended=$(awk '/^BM_RewritePageExtendedModern\// { print $2 }' <<<"$medians")
  modern_plain=$(awk '/^BM_RewritePageModern\// { print $2 }' <<<"$medians")
  local dense dense_extended
  dense=$(awk '/^BM_RewritePageUrlDense\// { print $2 }' <<<"$medians")
  local dense_spare
  dense_spare=$(awk '/^BM_RewritePageUrlDenseSpareThreads\// { print $2 }' <<<"$medians")
  dense_extended=$(awk '/^BM_RewritePageExtendedUrlDense\// { print $2 }' <<<"$medians")
  copy=$(awk '/^BM_BufferedCopy/ { print $2 }' <<<"$medians")
  byte=$(awk '/^BM_PerByteCopy/ { print $2 }' <<<"$medians")
  local gbs ratio_copy ratio_byte
  gbs=$(awk -v b="$rw" 'BEGIN { printf "%.3f", b / 1e9 }')
  ratio_copy=$(ratio "$rw" "$copy")
  ratio_byte=$(ratio "$rw" "$byte")
  say ""
  say "RewritePage over the corpus, $(head -n 1 "$data/corpus.info") (median of $reps):"
  say "  RewritePage             $(awk -v b="$rw" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')   target >= 1 GB/s: $(verdict "$gbs" ge 1)"
  say "  RewritePage, extended   $(awk -v b="$extended" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')   target >= 400 MB/s: $(verdict "$(awk -v b="$extended" 'BEGIN { printf "%.3f", b / 1e6 }')" ge 400)"
  say "  buffered copy (64 KiB)  $(awk -v b="$copy" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')"
  say "  getc/putc copy          $(awk -v b="$byte" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')"
  say "  RewritePage / buffered copy = $ratio_copy   target >= 0.5: $(verdict "$ratio_copy" ge 0.5)"
  say "  RewritePage / getc-putc copy = $ratio_byte"
  say ""
  say "RewritePage over the modern-forms corpus, $(head -n 1 "$data/modern-corpus.info") (median of $reps):"
  say "  RewritePage, extended   $(awk -v b="$modern_extended" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')   target >= 400 MB/s: $(verdict "$(awk -v b="$modern_extended" 'BEGIN { printf "%.3f", b / 1e6 }')" ge 400)"
  say "  RewritePage             $(awk -v b="$modern_plain" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')   (the double-quoted pass, for comparison)"
  say ""
  say "RewritePage over the URL-dense corpus, $(head -n 1 "$data/dense-corpus.info") (median of $reps):"
  say "  RewritePage             $(awk -v b="$dense" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')   target >= 1 GB/s: $(verdict "$(awk -v b="$dense" 'BEGIN { printf "%.3f", b / 1e9 }')" ge 1)"
  say "  RewritePage, extended   $(awk -v b="$dense_extended" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')"
  say "  RewritePage as one long page on threads to spare   $(awk -v b="$dense_spare" 'BEGIN { printf "%.1f MB/s", b / 1e6 }')"
}

# --- whole runs beside cp -r ----------------------------------------------------------------------
small_cp=0 small_redir=0 small_place=0 small_redir_peak=0 small_place_peak=0
small_redir_also=0 small_place_also=0 small_redir_also_peak=0 small_place_also_peak=0
measure_small() {  # repetitions, [thread count run beside the default]
  compare_runs "$data/tree" "$1" "${2:-}"
  small_cp=$run_cp small_redir=$run_redirect small_place=$run_in_place small_report=$run_report
  small_redir_peak=$run_redirect_kib small_place_peak=$run_in_place_kib
  if [ -n "${2:-}" ]; then
    small_redir_also=$run_redirect_also small_place_also=$run_in_place_also
    small_redir_also_peak=$run_redirect_also_kib small_place_also_peak=$run_in_place_also_kib
  fi
}
bench_runs() {
  gen_tree tree 20000 400
  measure_small "$reps"
  local r1 r2 r3
  r1=$(ratio "$small_redir" "$small_cp")
  r2=$(ratio "$small_place" "$small_cp")
  r3=$(ratio "$small_report" "$small_redir")
  say ""
  say "Whole runs over a tree of $(tree_shape tree), --jobs 0 (the default) on $cores cores (median of $reps):"
  say "  cp -r                          $(seconds "$small_cp") s"
  say "  zolvane-cli --redirect         $(seconds "$small_redir") s, peak $(( small_redir_peak / 1024 )) MiB"
  say "  zolvane-cli in place, backups  $(seconds "$small_place") s, peak $(( small_place_peak / 1024 )) MiB"
  say "  redirection / cp -r = $r1   target <= 1.3: $(verdict "$r1" le 1.3)"
  say "  in place / cp -r = $r2   target <= 2: $(verdict "$r2" le 2)"
  say "  zolvane-cli --redirect --report $(seconds "$small_report") s, $report_rows links that lead nowhere"
  say "  with the report / without it = $r3   target <= 1.3: $(verdict "$r3" le 1.3)"
}

# --- wget's link conversion of the same tree, served on loopback ------------------------------------
nginx_pid=""
stop_nginx() {
  if [ -n "$nginx_pid" ]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}
trap stop_nginx EXIT

start_nginx() {  # document root
  local prefix=$data/nginx
  rm -rf "$prefix" && mkdir -p "$prefix/temp"
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    fail "port $port on 127.0.0.1 is taken; set ZOLVANE_BENCH_PORT to a free one"
  fi
  cat >"$prefix/nginx.conf" <<EOF
worker_processes 2;
pid $prefix/nginx.pid;
error_log $prefix/error.log;
events { worker_connections 64; }
http {
  types { text/html html; }
  default_type application/octet-stream;
  access_log off;
  sendfile on;
  client_body_temp_path $prefix/temp/body;
  proxy_temp_path $prefix/temp/proxy;
  fastcgi_temp_path $prefix/temp/fastcgi;
  uwsgi_temp_path $prefix/temp/uwsgi;
  scgi_temp_path $prefix/temp/scgi;
  server {
    listen $host;
    root $1;
    index index.html;
  }
}
EOF
  nginx -p "$prefix" -c "$prefix/nginx.conf" -e "$prefix/error.log" -g 'daemon off;' &
  nginx_pid=$!
  local i
  for (( i = 0; i < 100; i++ )); do
    wget -q -O /dev/null "http://$host/index.html" 2>/dev/null && return 0
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  cat "$prefix/error.log" >&2 || true
  fail "the private web server did not come up on $host"
}

bench_wget() {
  gen_tree tree 20000 400
  [ "$small_redir" != 0 ] || [ -z "$cli" ] || measure_small 1
  start_nginx "$data/tree"
  local n=$(( reps < 3 ? reps : 3 )) i seconds_list=() files=0
  for (( i = 0; i < n; i++ )); do
    rm -rf "$data/mirror" && mkdir -p "$data/mirror"
    # Exit status 8 is a server's error answer to some request; the file count below still checks
    # that the whole tree came.
    local status=0
    (cd "$data/mirror" && wget --mirror --convert-links --no-host-directories -e robots=off \
       -o "$data/wget.log" "http://$host/index.html") || status=$?
    [ $status -eq 0 ] || [ $status -eq 8 ] || fail "wget failed with $status (see $data/wget.log)"
    local line
    line=$(grep -E '^Converted links in [0-9]+ files in [0-9.]+ seconds' "$data/wget.log" | tail -n 1)
    [ -n "$line" ] || fail "wget printed no conversion time (see $data/wget.log)"
    files=$(awk '{ print $4 }' <<<"$line")
    seconds_list+=("$(awk '{ print $7 * 1e6 }' <<<"$line")")
  done
  stop_nginx
  [ "$files" -eq 20000 ] || fail "wget converted $files files, not the tree's 20000"
  local wget_us r1 r2
  wget_us=$(printf '%s\n' "${seconds_list[@]}" | median)
  r1=$(ratio "$wget_us" "$small_redir")
  r2=$(ratio "$wget_us" "$small_place")
  say ""
  say "wget --mirror --convert-links of the same tree from a private nginx on $host (median of $n):"
  say "  wget's own conversion time     $(seconds "$wget_us") s for $files files"
  if [ "$small_redir" != 0 ]; then
    say "  wget / zolvane-cli --redirect = $r1   target >= 20: $(verdict "$r1" ge 20)"
    say "  wget / zolvane-cli in place = $r2   target >= 20: $(verdict "$r2" ge 20)"
  fi
  rm -rf "$data/mirror"
}

# --- a tree ten (or five) times larger --------------------------------------------------------------
bench_scale() {
  local factor=${ZOLVANE_BENCH_SCALE:-}
  local free_kib
  free_kib=$(df -Pk "$data" | awk 'NR == 2 { print $4 }')
  # The larger tree, a copy to convert in place with its backups, and a redirection tree at once:
  # about four times its 2.4 GB at the larger scale.
  if [ -z "$factor" ]; then
    if [ "$free_kib" -ge $(( 12 * 1024 * 1024 )) ] || [ -d "$data/big10" ]; then factor=10; else factor=5; fi
  fi
  case $factor in 5|10) ;; *) fail "ZOLVANE_BENCH_SCALE must be 5 or 10" ;; esac
  gen_tree tree 20000 400
  gen_tree "big$factor" $(( 20000 * factor )) $(( 400 * factor ))
  # Both trees with --jobs 0, the default, and --jobs 1 beside it.
  [ "$small_redir_also" != 0 ] || measure_small "$big_reps" 1
  compare_runs "$data/big$factor" "$big_reps" 1
  local big_cp=$run_cp big_redir=$run_redirect big_place=$run_in_place
  local big_redir_peak=$run_redirect_kib big_place_peak=$run_in_place_kib
  local big_redir1=$run_redirect_also big_place1=$run_in_place_also
  local big_redir1_peak=$run_redirect_also_kib big_place1_peak=$run_in_place_also_kib
  local limit=$(( factor + factor / 10 ))
  [ "$factor" -eq 5 ] && limit=5.5
  local t1 t2 m1 m2 c
  c=$(ratio "$big_cp" "$small_cp")
  t1=$(ratio "$big_redir" "$small_redir")
  t2=$(ratio "$big_place" "$small_place")
  m1=$(ratio "$big_redir_peak" "$small_redir_peak")
  m2=$(ratio "$big_place_peak" "$small_place_peak")
  say ""
  say "The tree $factor times larger: $(tree_shape "big$factor"), --jobs 0 on $cores cores (median of $big_reps):"
  say "  cp -r                          $(seconds "$big_cp") s   ($c times the smaller tree's)"
  say "  zolvane-cli --redirect         $(seconds "$big_redir") s, peak $(( big_redir_peak / 1024 )) MiB"
  say "  zolvane-cli in place, backups  $(seconds "$big_place") s, peak $(( big_place_peak / 1024 )) MiB"
  say "  time, redirection: $t1 times the smaller tree's   target <= $limit: $(verdict "$t1" le "$limit")"
  say "  time, in place: $t2 times the smaller tree's   target <= $limit: $(verdict "$t2" le "$limit")"
  say "  redirection / cp -r = $(ratio "$big_redir" "$big_cp"); in place / cp -r = $(ratio "$big_place" "$big_cp")"
  say "  peak memory, redirection: $m1 times the smaller tree's; in place: $m2 times (largest directory: $(largest_directory tree) pages, now $(largest_directory "big$factor"))"
  t1=$(ratio "$big_redir1" "$small_redir_also")
  t2=$(ratio "$big_place1" "$small_place_also")
  m1=$(ratio "$big_redir1_peak" "$small_redir_also_peak")
  m2=$(ratio "$big_place1_peak" "$small_place_also_peak")
  say "  the same with --jobs 1, one thread, in the same rounds:"
  say "  zolvane-cli --redirect --jobs 1         $(seconds "$big_redir1") s, peak $(( big_redir1_peak / 1024 )) MiB"
  say "  zolvane-cli in place, backups, --jobs 1 $(seconds "$big_place1") s, peak $(( big_place1_peak / 1024 )) MiB"
  say "  time, redirection, --jobs 1: $t1 times the smaller tree's   target <= $limit: $(verdict "$t1" le "$limit")"
  say "  time, in place, --jobs 1: $t2 times the smaller tree's   target <= $limit: $(verdict "$t2" le "$limit")"
  say "  peak memory, --jobs 1, redirection: $m1 times the smaller tree's; in place: $m2 times"
  say "  --jobs 0 / --jobs 1: redirection $(ratio "$big_redir" "$big_redir1"), in place $(ratio "$big_place" "$big_place1") (cores: $cores)"
}

# --- the processing pass on every core -----------------------------------------------------------
# The thread counts of the speed-up table: 1, 2, 4 and 8 as far as the machine has cores, and all
# of them.
thread_counts() {
  local c out=""
  for c in 1 2 4 8; do [ "$c" -le "$cores" ] && out+="$c "; done
  [[ " $out " == *" $cores "* ]] || out+="$cores"
  echo $out
}

# One round per repetition, side by side: cp -r of the tree, a redirected run and a run in place
# with backups with --jobs 0, and a redirected run with each thread count, whose tree must be the
# --jobs 0 one byte for byte. Leaves the medians in jobs_cp, jobs_redirect, jobs_in_place and
# jobs_time[count] (microseconds).
jobs_cp=0 jobs_redirect=0 jobs_in_place=0
declare -A jobs_time=()
compare_jobs() {  # tree, repetitions, thread counts...
  local tree=$1 n=$2 i c
  shift 2
  local work=$data/work copy=$data/copy redir=$data/redir other=$data/redir-threads
  local cp_times=() redir_times=() place_times=()
  local -A count_times=()
  for c in "$@"; do count_times[$c]=""; done
  for (( i = 0; i <= n; i++ )); do
    rm -rf "$copy"
    timed cp -r "$tree" "$copy"
    [ $i -gt 0 ] && cp_times+=("$measured_us")
    rm -rf "$copy"

    rm -rf "$redir" && mkdir -p "$redir"
    timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$redir" --on-error skip --quiet --jobs 0
    [ $i -gt 0 ] && redir_times+=("$measured_us")

    rm -rf "$work" && cp -r "$tree" "$work"
    timed "$cli" --base-url "$host" --web-root "$work" --on-error skip --quiet --jobs 0
    [ $i -gt 0 ] && place_times+=("$measured_us")

    for c in "$@"; do
      rm -rf "$other" && mkdir -p "$other"
      timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$other" --on-error skip --quiet --jobs "$c"
      [ $i -gt 0 ] && count_times[$c]+="$measured_us "
      [ $i -lt "$n" ] || same_tree "$redir" "$other" "--jobs $c"
    done
  done
  check_outputs "$tree" "$redir" "$work"
  jobs_cp=$(printf '%s\n' "${cp_times[@]}" | median)
  jobs_redirect=$(printf '%s\n' "${redir_times[@]}" | median)
  jobs_in_place=$(printf '%s\n' "${place_times[@]}" | median)
  jobs_time=()
  for c in "$@"; do jobs_time[$c]=$(printf '%s\n' ${count_times[$c]} | median); done
  rm -rf "$work" "$redir" "$other"
}

# A ratio against its target, judged only where the target applies: the whole-tree targets hold
# on 8 cores or more.
tree_target() {  # what, ratio, limit
  if [ "$cores" -ge 8 ]; then
    say "  $1 = $2   target <= $3: $(verdict "$2" le "$3")"
  else
    say "  $1 = $2   target <= $3 holds on 8 cores or more; this machine has $cores: not judged"
  fi
}

# The speed-up plot, from rows "threads speed-up-of-the-tree speed-up-of-the-URL-dense-tree".
draw_speedup_plot() {  # data file
  local png=$root/bench/jobs-speedup.png
  if ! command -v gnuplot >/dev/null; then
    say "  no plot: gnuplot is not installed (scripts/setup-bench.sh installs gnuplot-nox)"
    return 0
  fi
  local top tics
  top=$(awk -v c="$cores" 'BEGIN { printf "%.1f", c * 1.1 + 0.5 }')
  tics=$(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $1 }' "$1")
  if gnuplot >"$data/gnuplot.log" 2>&1 <<EOF
set terminal png size 800,520
set output '$png'
set title 'zolvane-cli --redirect: speed-up against --jobs 1 on $cores cores'
set xlabel 'threads (--jobs)'
set ylabel 'speed-up'
set xtics ($tics)
set xrange [0.5:$top]
set yrange [0:$top]
set grid
set key left top
plot '$1' using 1:2 with linespoints title '$(tree_shape tree | cut -d, -f1)', \
     '$1' using 1:3 with linespoints title 'URL-dense, $(tree_shape dense-tree | cut -d, -f1)', \
     x with lines dashtype 2 title 'ideal: linear in the threads'
EOF
  then
    say "  plot: bench/jobs-speedup.png"
  else
    say "  no plot: gnuplot failed (see $data/gnuplot.log)"
  fi
}

# One huge URL-dense page: a whole redirected run beside cp of the file, side by side.
bench_dense_page() {
  gen_dense_page
  local page=$data/dense-page/index.html redir=$data/redir i cp_times=() run_times=() peaks=()
  for (( i = 0; i <= reps; i++ )); do
    rm -f "$data/page-copy.html"
    timed cp "$page" "$data/page-copy.html"
    [ $i -gt 0 ] && cp_times+=("$measured_us")
    rm -f "$data/page-copy.html"

    rm -rf "$redir" && mkdir -p "$redir"
    timed "$cli" --base-url "$host" --web-root "$data/dense-page" --redirect "$redir" --on-error skip --quiet --jobs 0
    [ $i -gt 0 ] && { run_times+=("$measured_us"); peaks+=("$measured_kib"); }
  done
  local converted
  converted=$(find "$redir" -name index.html | head -n 1)
  [ -n "$converted" ] || fail "the run over the huge page wrote no page"
  if cmp -s "$page" "$converted"; then fail "the run over the huge page converted nothing"; fi
  rm -rf "$redir"
  local cp_us run_us peak r
  cp_us=$(printf '%s\n' "${cp_times[@]}" | median)
  run_us=$(printf '%s\n' "${run_times[@]}" | median)
  peak=$(printf '%s\n' "${peaks[@]}" | median)
  r=$(ratio "$run_us" "$cp_us")
  say ""
  say "One URL-dense page, $(head -n 1 "$data/dense-page.info") (median of $reps):"
  say "  cp of the file                 $(seconds "$cp_us") s"
  say "  zolvane-cli --redirect         $(seconds "$run_us") s, peak $(( peak / 1024 )) MiB"
  say "  run / cp = $r   target <= 2: $(verdict "$r" le 2)"
}

bench_jobs() {
  gen_tree tree 20000 400
  gen_dense_tree dense-tree 12000 240
  local counts name c speedup plot_data=$data/jobs-speedup.dat
  read -r -a counts <<<"$(thread_counts)"
  local -A speedups=()
  for c in "${counts[@]}"; do speedups[$c]=$c; done
  for name in tree dense-tree; do
    compare_jobs "$data/$name" "$reps" "${counts[@]}"
    say ""
    if [ "$name" = tree ]; then
      say "Whole runs with --jobs 0 on $cores cores over a tree of $(tree_shape tree) (median of $reps):"
    else
      say "Whole runs with --jobs 0 on $cores cores over a URL-dense tree of $(tree_shape "$name") (median of $reps):"
    fi
    say "  cp -r                          $(seconds "$jobs_cp") s"
    say "  zolvane-cli --redirect         $(seconds "$jobs_redirect") s"
    say "  zolvane-cli in place, backups  $(seconds "$jobs_in_place") s"
    tree_target "redirection / cp -r" "$(ratio "$jobs_redirect" "$jobs_cp")" 0.5
    tree_target "in place / cp -r" "$(ratio "$jobs_in_place" "$jobs_cp")" 1
    say "  zolvane-cli --redirect against --jobs 1:"
    say "    threads   seconds   speed-up"
    for c in "${counts[@]}"; do
      speedup=$(ratio "${jobs_time[1]}" "${jobs_time[$c]}")
      say "$(printf '    %7s   %7s   %8s' "$c" "$(seconds "${jobs_time[$c]}")" "$speedup")"
      speedups[$c]+=" $speedup"
    done
  done
  : >"$plot_data"
  for c in "${counts[@]}"; do echo "${speedups[$c]}" >>"$plot_data"; done
  draw_speedup_plot "$plot_data"
  bench_dense_page
}

# --- a complete redirected tree: pages and as many pictures, beside cp -r -------------------------
# The pages of the runs' tree with one picture of 24 KiB beside each; a redirected run with the
# other files copied makes the whole tree, as cp -r does.
bench_complete() {
  gen_tree runs 20000 400
  local tree=$data/complete-tree copy=$data/complete-cp redir=$data/complete-redirect
  if [ ! -d "$tree" ]; then
    cp -r "$data/runs" "$tree"
    find "$tree" -name '*.htm*' -type f | while read -r page; do head -c 24576 /dev/urandom >"${page%.*}.jpg"; done
  fi
  local cp_times=() copy_times=() round
  for round in $(seq 0 "$reps"); do
    rm -rf "$copy" "$redir"; mkdir -p "$redir"
    timed cp -r "$tree" "$copy"
    [ "$round" -gt 0 ] && cp_times+=("$measured_us")
    timed "$cli" --base-url "$host" --web-root "$tree" --redirect "$redir" --copy-other-files --on-error skip --quiet
    [ "$round" -gt 0 ] && copy_times+=("$measured_us")
  done
  diff -r "$copy" "$redir" >/dev/null 2>&1 || true  # pages differ (converted); the pictures must not
  local pictures_differ
  pictures_differ=$(cd "$tree" && find . -name '*.jpg' | awk 'NR <= 200' | while read -r f; do cmp -s "$f" "$redir/$f" || echo "$f"; done | wc -l)
  [ "$pictures_differ" = 0 ] || fail "pictures of the complete tree differ from the site's"
  local t_cp t_copy
  t_cp=$(printf '%s\n' "${cp_times[@]}" | median)
  t_copy=$(printf '%s\n' "${copy_times[@]}" | median)
  say "Complete tree ($(find "$tree" -type f | wc -l) files): cp -r $(seconds "$t_cp") s, redirected with --copy-other-files $(seconds "$t_copy") s, ratio $(ratio "$t_copy" "$t_cp") (target 1.2: $(verdict "$(ratio "$t_copy" "$t_cp")" le 1.2))"
}

# --- the guides' cost on the classic pass, beside a build without them ---------------------------
# ZOLVANE_BENCH_BASELINE_CLI names a zolvane-cli built from a commit before the guides (for example
# `git archive <commit> | tar -x -C DIR` and a Release build of it); the step is left out without it.
bench_guides() {
  local baseline=${ZOLVANE_BENCH_BASELINE_CLI:-}
  if [ -z "$baseline" ]; then say "Guides: left out (ZOLVANE_BENCH_BASELINE_CLI not set)"; return 0; fi
  gen_tree runs 20000 400
  local out=$data/guides-out jobs round which
  for jobs in 1 0; do
    local base_times=() our_times=()
    for round in $(seq 0 "$reps"); do
      for which in base ours; do
        local program=$cli
        [ "$which" = base ] && program=$baseline
        rm -rf "$out"; mkdir -p "$out"
        timed "$program" --base-url "$host" --web-root "$data/runs" --redirect "$out" --on-error skip --quiet --jobs "$jobs"
        [ "$round" -gt 0 ] || continue
        if [ "$which" = base ]; then base_times+=("$measured_us"); else our_times+=("$measured_us"); fi
      done
    done
    local t_base t_ours
    t_base=$(printf '%s\n' "${base_times[@]}" | median)
    t_ours=$(printf '%s\n' "${our_times[@]}" | median)
    say "Guides, classic redirected run, --jobs $jobs: without $(seconds "$t_base") s, with $(seconds "$t_ours") s, ratio $(ratio "$t_ours" "$t_base")"
  done
}

# --- zolvane-cli beside the least file-system work of a run ----------------------------------------
# bench/fs_limit.cpp does a run's calls for every page and nothing more; every figure here is
# zolvane-cli's time as a ratio of it, both measured in the same rounds, each round taking them in
# the other order than the round before. At least 5 rounds whatever ZOLVANE_BENCH_REPS says.
limit_reps=$(( reps < 5 ? 5 : reps ))
declare -A limit_samples=()

# The command of one side's run over a tree, in limit_command: cli or limit, redirect or in-place,
# a --jobs count (0: every core). Makes its output folder: an empty one to redirect into, or a
# fresh copy of the tree to convert in place.
limit_command=()
limit_prepare() {  # side, mode, tree, jobs
  local side=$1 mode=$2 tree=$3 jobs=$4 out=$data/limit-out source=$data/$3
  rm -rf "$out"
  if [ "$mode" = redirect ]; then mkdir -p "$out"; else cp -r "$data/$tree" "$out" && source=$out; fi
  if [ "$side" = cli ]; then
    limit_command=("$cli" --base-url "$host" --web-root "$source" --on-error skip --quiet --jobs "$jobs")
    [ "$mode" = redirect ] && limit_command+=(--redirect "$out")
  else
    limit_command=("$limit_program" -j "$jobs" "$source")
    [ "$mode" = redirect ] && limit_command+=("$out")
  fi
  return 0
}

# One timed run of one side (the copy for a run in place is made untimed). With keep 1 its time
# joins the samples of "side mode tree jobs". Its output is checked and removed.
limit_run() {  # side, mode, tree, jobs, keep
  limit_prepare "$1" "$2" "$3" "$4"
  timed "${limit_command[@]}"
  [ "$5" = 1 ] && limit_samples["$1 $2 $3 $4"]+="$measured_us "
  check_limit_output "$1" "$2" "$3" "$data/limit-out"
  rm -rf "$data/limit-out"
}

tree_pages() { sed -n 2p "$data/$1.info" | awk '{ print $2 }'; }

# A run that did less than every page proves nothing: the limit must say it did them all, and
# zolvane-cli must have written them all (redirected) or kept backups and changed pages (in place).
check_limit_output() {  # side, mode, tree, output
  local side=$1 mode=$2 tree=$3 out=$4 pages
  if [ "$tree" = dense-page ]; then pages=1; else pages=$(tree_pages "$tree"); fi
  if [ "$side" = limit ]; then
    grep -qx "$pages pages, [0-9]* bytes" "$data/last-run.log" || fail "the limit did not do the $pages pages of $tree: $(cat "$data/last-run.log")"
  elif [ "$mode" = redirect ]; then
    [ "$(find "$out" -type f -name '*.htm*' | wc -l)" -eq "$pages" ] || fail "zolvane-cli did not write the $pages pages of $tree"
  else
    [ "$(find "$out" -name '*.bak' | wc -l)" -gt 0 ] || fail "zolvane-cli kept no backups in place on $tree"
  fi
}

# Both sides once over a tree, the limit first in odd rounds.
limit_pair() {  # round, mode, tree, jobs
  local first=cli second=limit keep=1
  [ $(( $1 % 2 )) -eq 1 ] && { first=limit; second=cli; }
  [ "$1" -eq 0 ] && keep=0
  limit_run "$first" "$2" "$3" "$4" "$keep"
  limit_run "$second" "$2" "$3" "$4" "$keep"
}

limit_median() { printf '%s\n' ${limit_samples["$1"]} | median; }  # "side mode tree jobs"

# One row: zolvane-cli's median, the limit's, and the ratio.
limit_row() {  # label, mode, tree, jobs
  local cli_us limit_us
  cli_us=$(limit_median "cli $2 $3 $4")
  limit_us=$(limit_median "limit $2 $3 $4")
  say "$(printf '  %-48s %8s s %8s s   %s' "$1" "$(seconds "$cli_us")" "$(seconds "$limit_us")" "$(ratio "$cli_us" "$limit_us")")"
}

# The thread counts of the series: 1, 2, 4 and 8 below the machine's cores, then every core as
# --jobs 0 (the default) gives it.
limit_counts() {
  local c out=""
  for c in $(thread_counts); do [ "$c" -lt "$cores" ] && out+="$c "; done
  echo "${out}0"
}

# Rounds over the 20,000-page tree at each thread count, both modes.
measure_limit_tree() {
  local round c mode
  for (( round = 0; round <= limit_reps; round++ )); do
    for c in $(limit_counts); do
      for mode in redirect in-place; do limit_pair "$round" "$mode" tree "$c"; done
    done
  done
}

measure_limit_big() {
  local round mode
  for (( round = 0; round <= limit_reps; round++ )); do
    for mode in redirect in-place; do limit_pair "$round" "$mode" big10 0; done
  done
}

# The long page on one thread against one read and one write stream of it: the limit's run over
# a web root of that page alone.
measure_limit_dense_page() {
  local round
  for (( round = 0; round <= limit_reps; round++ )); do limit_pair "$round" redirect dense-page 1; done
}

# name -> median bytes per second, from a google-benchmark JSON file of repetitions.
benchmark_medians() {
  awk -F'"' '/"name":/ { name = $4 } /"bytes_per_second":/ { if (name ~ /_median$/) { split($3, v, /[:,]/); print name, v[2] + 0 } }' "$1"
}

# RewritePage over the URL-dense corpus beside memcpy of it, interleaved.
limit_rewrite_row() {
  ZOLVANE_BENCH_CORPUS=$data/corpus.html ZOLVANE_BENCH_MODERN_CORPUS=$data/modern-corpus.html \
    ZOLVANE_BENCH_DENSE_CORPUS=$data/dense-corpus.html \
    "$build/bench/zolvane_bench_rewrite" --benchmark_filter='^BM_(RewritePageUrlDense|MemcpyUrlDense)/' \
    --benchmark_repetitions="$limit_reps" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.5 \
    --benchmark_out="$data/limit-rewrite.json" --benchmark_out_format=json >/dev/null
  local medians pass copy
  medians=$(benchmark_medians "$data/limit-rewrite.json")
  pass=$(awk '/^BM_RewritePageUrlDense\// { print $2 }' <<<"$medians")
  copy=$(awk '/^BM_MemcpyUrlDense\// { print $2 }' <<<"$medians")
  say "$(printf '  %-48s %8s   %8s     %s' "RewritePage, URL-dense corpus (GB/s)" \
    "$(awk -v b="$pass" 'BEGIN { printf "%.2f", b / 1e9 }')" "$(awk -v b="$copy" 'BEGIN { printf "%.2f", b / 1e9 }')" \
    "$(ratio "$pass" "$copy")")"
}

# System calls of a one-thread run over the 20,000-page tree, per page, from strace -c -f; the
# whole table of each is kept in build/bench-data/strace-SIDE-MODE.txt.
limit_calls() {  # side, mode
  local table=$data/strace-$1-$2.txt
  limit_prepare "$1" "$2" tree 1
  sync
  strace -c -f -o "$table" "${limit_command[@]}" >"$data/last-run.log" 2>&1 || {
    cat "$data/last-run.log" >&2
    fail "'${limit_command[*]}' failed under strace"
  }
  check_limit_output "$1" "$2" tree "$data/limit-out"
  rm -rf "$data/limit-out"
  awk -v pages="$(tree_pages tree)" '$NF == "total" { printf "%.1f", $4 / pages }' "$table"
}

# The calls of each kind that a page costs, the most frequent first: "openat 3.00, fstat 2.00, ...".
calls_by_kind() {  # strace table, pages
  awk -v pages="$2" '$1 ~ /^[0-9.]+$/ && $NF != "total" && $4 ~ /^[0-9]+$/ { if ($4 / pages >= 0.01) printf "%s %.2f\n", $NF, $4 / pages }' "$1" |
    sort -k2,2 -g -r | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }'
}

limit_call_rows() {
  local pages side mode per_page target
  pages=$(tree_pages tree)
  say ""
  say "System calls per page, --jobs 1 over the tree of $(tree_shape tree), strace -c -f:"
  for mode in redirect in-place; do
    for side in cli limit; do
      per_page=$(limit_calls "$side" "$mode")
      target=""
      if [ "$side" = cli ]; then
        if [ "$mode" = redirect ]; then target=11; else target=13; fi
        target="   target <= $target: $(verdict "$per_page" le "$target")"
      fi
      say "  $(printf '%-6s %-9s %6s calls a page' "$side" "$mode" "$per_page")$target"
      say "    $(calls_by_kind "$data/strace-$side-$mode.txt" "$pages")"
    done
  done
}

# The ratio plot, from rows "threads redirected-ratio in-place-ratio".
draw_limit_plot() {  # data file
  local png=$root/bench/limit-ratio.png
  if ! command -v gnuplot >/dev/null; then
    say "  no plot: gnuplot is not installed (scripts/setup-bench.sh installs gnuplot-nox)"
    return 0
  fi
  local top tics
  top=$(awk -v c="$cores" 'BEGIN { printf "%.1f", c * 1.1 + 0.5 }')
  tics=$(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $1 }' "$1")
  if gnuplot >"$data/gnuplot.log" 2>&1 <<PLOT
set terminal png size 800,520
set output '$png'
set title 'zolvane-cli against the least file-system work, $(tree_shape tree | cut -d, -f1), $cores cores'
set xlabel 'threads (--jobs)'
set ylabel 'time / the limit'
set xtics ($tics)
set xrange [0.5:$top]
set yrange [0:*]
set grid
set key left top
plot '$1' using 1:2 with linespoints title 'redirected', \
     '$1' using 1:3 with linespoints title 'in place, with backups', \
     1 with lines dashtype 2 title 'the limit'
PLOT
  then
    say "  plot: bench/limit-ratio.png"
  else
    say "  no plot: gnuplot failed (see $data/gnuplot.log)"
  fi
}

# The series of the 20,000-page tree: ratio against threads, and the plot of it.
limit_series() {
  local c threads plot_data=$data/limit-ratio.dat
  say "  ratio against threads, $(tree_shape tree | cut -d, -f1):"
  say "    threads   redirected   in place"
  : >"$plot_data"
  for c in $(limit_counts); do
    threads=$c
    [ "$c" -eq 0 ] && threads=$cores
    local r1 r2
    r1=$(ratio "$(limit_median "cli redirect tree $c")" "$(limit_median "limit redirect tree $c")")
    r2=$(ratio "$(limit_median "cli in-place tree $c")" "$(limit_median "limit in-place tree $c")")
    say "$(printf '    %7s   %10s   %8s' "$threads" "$r1" "$r2")"
    echo "$threads $r1 $r2" >>"$plot_data"
  done
  draw_limit_plot "$plot_data"
}

bench_limit() {
  [ "$cores" -ge 8 ] || say "(this machine has $cores cores; the targets of every core hold on 8 or more)"
  gen_tree tree 20000 400
  gen_tree big10 200000 4000
  gen_dense_page
  gen_corpus
  gen_modern_corpus
  gen_dense_corpus
  measure_limit_tree
  measure_limit_big
  measure_limit_dense_page
  say ""
  say "zolvane-cli beside the least file-system work (bench/fs_limit.cpp), median of $limit_reps interleaved rounds, $cores cores:"
  say "$(printf '  %-48s %10s %10s   %s' "figure" "zolvane-cli" "the limit" "ratio")"
  limit_row "20,000 pages, redirected, --jobs 0" redirect tree 0
  limit_row "20,000 pages, in place with backups, --jobs 0" in-place tree 0
  limit_row "200,000 pages, redirected, --jobs 0" redirect big10 0
  limit_row "200,000 pages, in place with backups, --jobs 0" in-place big10 0
  limit_row "20,000 pages, redirected, --jobs 1" redirect tree 1
  limit_row "20,000 pages, in place with backups, --jobs 1" in-place tree 1
  limit_row "134 MB URL-dense page, --jobs 1 (one stream)" redirect dense-page 1
  limit_rewrite_row
  limit_series
  limit_call_rows
}

# --- the share of time spent waiting on folders' locks -----------------------------------------
# perf's cpu-clock samples of a --jobs 0 run over the 20,000-page tree, zolvane-cli beside the limit
# (and beside ZOLVANE_BENCH_BASELINE_CLI, a build of another commit, when it is set): the share of
# the samples in the kernel's spinning on a folder's lock (osq_lock, rwsem_spin_on_owner), which
# threads creating and renaming files in the same folder meet. Medians of 3 rounds, interleaved.
lock_share() {  # perf data file
  perf report -i "$1" --no-children --sort sym --stdio -g none 2>/dev/null |
    awk '/^ +[0-9.]+%/ { share = $1; sub(/%/, "", share); if ($0 ~ /osq_lock|rwsem_spin_on_owner/) spin += share } END { printf "%.1f", spin }'
}

bench_locks() {
  command -v perf >/dev/null || { say "Locks: left out (perf is not installed; scripts/setup-bench.sh installs linux-perf)"; return 0; }
  gen_tree tree 20000 400
  local sides=(cli limit) round side mode
  [ -n "${ZOLVANE_BENCH_BASELINE_CLI:-}" ] && sides+=(baseline)
  declare -A shares=()
  for (( round = 0; round < 3; round++ )); do
    for mode in redirect in-place; do
      for side in "${sides[@]}"; do
        local program_side=$side
        [ "$side" = baseline ] && program_side=cli
        limit_prepare "$program_side" "$mode" tree 0
        [ "$side" = baseline ] && limit_command[0]=$ZOLVANE_BENCH_BASELINE_CLI
        sync
        perf record -q -e cpu-clock -F 4999 -g -o "$data/locks.perf" -- "${limit_command[@]}" >"$data/last-run.log" 2>&1 ||
          fail "'${limit_command[*]}' failed under perf"
        check_limit_output "$program_side" "$mode" tree "$data/limit-out"
        rm -rf "$data/limit-out"
        shares["$side $mode"]+="$(lock_share "$data/locks.perf") "
      done
    done
  done
  say ""
  say "Share of cpu-clock samples spinning on folders' locks (osq_lock, rwsem_spin_on_owner), --jobs 0, $(tree_shape tree | cut -d, -f1), median of 3 (all 3):"
  for side in "${sides[@]}"; do
    for mode in redirect in-place; do
      local values=${shares["$side $mode"]}
      say "$(printf '  %-9s %-9s %6s %%   (%s)' "$side" "$mode" "$(printf '%s\n' $values | median)" "${values% }")"
    done
  done
}

want rewrite && bench_rewrite
if want runs || want scale || want jobs || want limit || want locks || want complete || want guides; then
  [ -n "$cli" ] || fail "the build has no zolvane-cli"
fi
want runs && bench_runs
want wget && bench_wget
want scale && bench_scale
want jobs && bench_jobs
want limit && bench_limit
want locks && bench_locks
want complete && bench_complete
want guides && bench_guides
echo ""
echo "The figures above are also in $summary."
