#!/usr/bin/env bash
# run.sh: builds the program and runs its main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" native
echo "Built the engine in build/native; the converter itself is not there yet."
