#!/usr/bin/env bash
# deb_package_test.sh SOURCE_DIR WORK_DIR VERSION: the Debian package of zolvane-cli, made as
# scripts/package.sh makes it (a build without the test programs or the GoogleTest sources), holds
# the stripped program, its manual page and its bash completion, installs into a throw-away root
# with dpkg --root, and the installed program runs.
set -euo pipefail
source_dir=$1 work=$2 version=$3
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
package=$(bash "$source_dir/packaging/make_deb.sh" "$source_dir" "$work/build" "$work/out") || fail "make_deb.sh"
arch=$(dpkg --print-architecture)
[ "$package" = "$work/out/zolvane-cli_${version}_${arch}.deb" ] || fail "the package is $package"
[ ! -e "$work/build/tests" ] || fail "the package's build made the test programs"

dpkg-deb -c "$package" | awk '{print $NF}' >"$work/contents.txt"
for path in ./usr/bin/zolvane-cli ./usr/share/man/man1/zolvane-cli.1.gz \
  ./usr/share/bash-completion/completions/zolvane-cli; do
  grep -qx -- "$path" "$work/contents.txt" || fail "the package lacks $path: $(cat "$work/contents.txt")"
done
[ "$(dpkg-deb -f "$package" Package Version Architecture | tr '\n' ' ')" = \
  "Package: zolvane-cli Version: $version Architecture: $arch " ] || fail "control: $(dpkg-deb -f "$package")"

# A root of its own: an empty package database, the libraries taken as present.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$package" >"$work/dpkg.txt" 2>&1 ||
  fail "dpkg --root -i: $(cat "$work/dpkg.txt")"
cli=$root/usr/bin/zolvane-cli
[[ "$("$cli" --version)" =~ ^"zolvane-cli $version (64-bit)"$|^"zolvane-cli $version (32-bit)"$ ]] ||
  fail "the installed program says $("$cli" --version)"
readelf -S "$cli" | grep -q '\.symtab' && fail "the installed program is not stripped"
gzip -dc "$root/usr/share/man/man1/zolvane-cli.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "the manual page"

# The completion offers the installed program's own options.
completed=$(bash -c 'source "$1"; COMP_WORDS=("$2" --web); COMP_CWORD=1; _zolvane_cli; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/zolvane-cli" "$cli")
[ "$completed" = --web-root ] || fail "completing --web gave \"$completed\""
echo "package $package installs and runs"
