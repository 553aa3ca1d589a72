#!/usr/bin/env bash
# run.sh: builds zolvane-cli and converts the sample site into a scratch redirection tree,
# then shows what it did: the run's summary and the difference from the original pages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native

cli="$root/build/native/cli/zolvane-cli"
out="$root/build/sample-output"
rm -rf "$out"
mkdir -p "$out"

echo "== zolvane-cli --base-url www.example.com --web-root samples/site --redirect build/sample-output"
cd "$root"
status=0
"$cli" --base-url www.example.com --web-root samples/site --redirect build/sample-output \
  --log build/sample-output.log </dev/null || status=$?
echo "== exit status $status"
echo "== the converted tree"
(cd "$out" && find . -type f | sort)
echo "== what changed (original pages left, converted right)"
diff -ru samples/site "$out" | grep -v '^Only in samples/site' || true
exit $status
