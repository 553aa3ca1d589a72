#!/usr/bin/env bash
# test.sh: installs what is missing, builds the native, sanitizer, windows (64-bit) and windows32 (32-bit)
# builds, and runs every test of each (the windows builds' under 64- and 32-bit Wine), and the thread
# sanitizer build's tests of pages converted on several threads. Exits non-zero when any test fails. The windows build also compiles the 32-bit programs for the installer, which holds
# both widths; the windows32 build then finds them done and compiles its tests alone.
# A shell started with no environment (env -i) gives itself a PATH but hands none to the tools it starts.
export PATH
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/setup.sh" || exit 1
status=0
# The tests that convert pages on several threads, by program: what the thread sanitizer build runs.
tsan_tests=(
  "test_job --gtest_filter=ParallelRun.*:FaultRun.*:PagePool.*"
  "test_engine --gtest_filter=Concurrent*:RewriteSegments.*"
  "test_platform --gtest_filter=ThreadDirectory*"
)
run_tsan_tests() {
  local failed=0 entry
  for entry in "${tsan_tests[@]}"; do
    # shellcheck disable=SC2086
    set -- $entry
    echo "-- $*"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "./tests/$1" "${@:2}" --gtest_brief=1 || failed=1
  done
  return $failed
}

# No two modules (a header and its source) include each other, and no longer circle of includes.
python3 "$root/scripts/include_cycles.py" engine job cli ui settings platform || status=1
for build in native asan tsan windows windows32; do
  started=$SECONDS
  echo "== $build build"
  if ! bash "$root/scripts/build.sh" "$build"; then
    echo "== $build build: FAILED TO BUILD"
    status=1
    continue
  fi
  echo "== $build tests"
  if [ "$build" = tsan ]; then
    (cd "$root/build/$build${ZOLVANE_BUILD_SUFFIX:-}" && run_tsan_tests) || status=1
  elif ! (cd "$root/build/$build${ZOLVANE_BUILD_SUFFIX:-}" && ctest --output-on-failure -j "$jobs" --timeout 900); then
    status=1
  fi
  echo "== $build: $((SECONDS - started)) s (build and tests)"
  if [ "$build" = native ]; then
    echo "== mirror check against wget's converted copy"
    bash "$root/scripts/test-mirror.sh" || status=1
  fi
done
[ $status -eq 0 ] && echo "== all tests passed" || echo "== some tests FAILED"
exit $status
