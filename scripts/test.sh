#!/usr/bin/env bash
# test.sh: installs what is missing, builds the native, sanitizer, windows (64-bit) and windows32 (32-bit)
# builds, and runs every test of each (the windows builds' under 64- and 32-bit Wine). Exits non-zero when
# any test fails. The windows build also compiles the 32-bit programs for the installer, which holds
# both widths; the windows32 build then finds them done and compiles its tests alone.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

bash "$root/scripts/setup.sh" || exit 1
status=0
for build in native asan windows windows32; do
  started=$SECONDS
  echo "== $build build"
  if ! bash "$root/scripts/build.sh" "$build"; then
    echo "== $build build: FAILED TO BUILD"
    status=1
    continue
  fi
  echo "== $build tests"
  if ! (cd "$root/build/$build${ZOLVANE_BUILD_SUFFIX:-}" && ctest --output-on-failure -j "$jobs" --timeout 900); then
    status=1
  fi
  echo "== $build: $((SECONDS - started)) s (build and tests)"
done
[ $status -eq 0 ] && echo "== all tests passed" || echo "== some tests FAILED"
exit $status
