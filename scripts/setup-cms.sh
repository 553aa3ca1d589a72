#!/usr/bin/env bash
# setup-cms.sh: installs what the hand check on a real CMS copy (scripts/cms-check.sh) needs beyond
# the benchmarks' packages: Debian's WordPress, a database server and PHP-FPM with the modules
# WordPress uses; does nothing when all are present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup-bench.sh"
bash "$root/scripts/apt-install.sh" wordpress mariadb-server php-fpm php-mysql php-gd php-cli
