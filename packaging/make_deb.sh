#!/usr/bin/env bash
# make_deb.sh SOURCE_DIR BUILD_DIR OUT_DIR: builds zolvane-cli alone in BUILD_DIR (a Release build
# without the test programs, so without the GoogleTest sources) and makes the Debian package
# OUT_DIR/zolvane-cli_VERSION_ARCH.deb of it: the stripped program in /usr/bin, its manual page and
# its bash completion. Prints the package's path.
set -euo pipefail
source_dir=$1 build=$2 out=$3
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLVANE_TESTS=OFF \
  -DZOLVANE_GTEST_SOURCE="$build/no-googletest" >/dev/null
cmake --build "$build" -j "$jobs" --target zolvane-cli >/dev/null

stage=$build/deb-root
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
# Debian keeps manual pages compressed; -n leaves no time stamp, so one tree gives one package.
gzip -9n "$stage/usr/share/man/man1/zolvane-cli.1"

version=$(sed -n 's/^#define ZOLVANE_VERSION "\(.*\)"$/\1/p' "$build/generated/zolvane_version.h")
arch=$(dpkg --print-architecture)
# The shared libraries the program needs, as the package system names them.
command -v dpkg-shlibdeps >/dev/null || { echo "make_deb.sh: dpkg-shlibdeps (package dpkg-dev) is needed" >&2; exit 1; }
shlibs=$build/deb-shlibs
mkdir -p "$shlibs/debian"
printf 'Source: zolvane\n\nPackage: zolvane-cli\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/zolvane-cli" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: zolvane-cli
Version: $version
Architecture: $arch
Maintainer: Ombrix <zolvane@ombrix.invalid>
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: web
Priority: optional
Description: rewrite the links of a web site copy on disk into page-relative links
 zolvane-cli walks a local copy of a web site and rewrites the absolute and
 root-relative links inside the recognised HTML attributes into links relative
 to each page, in place with .bak backups or into a separate tree.
CONTROL

mkdir -p "$out"
package=$out/zolvane-cli_${version}_${arch}.deb
dpkg-deb --build --root-owner-group "$stage" "$package" >/dev/null
echo "$package"
