#!/bin/sh
# Packs what `cmake --install` lays out (prefix /usr) into a throwaway .deb
# and runs lintian on it, to see the install as Debian's checks see it. Run
# by hand after a build; nothing here is kept.
#   tools/lintian-check.sh [build directory, default build]
# Run as root, the package keeps the owners the install set (the game and
# the score directory in group games); otherwise everything is root's.
set -eu
build=${1:-build}
for tool in lintian dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool: apt-get install lintian dpkg-dev" >&2; exit 1; }
done
[ -f "$build/CMakeCache.txt" ] || { echo "$0: $build is no configured build" >&2; exit 1; }
source_dir=$(cd "$(dirname "$0")/.." && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
# The install writes the build's manifest; the one a real install left for
# uninstalling is put back.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$work/manifest"; fi
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
if [ -f "$work/manifest" ]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi

# What debhelper would do on the way into a package.
find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9n {} + 2>/dev/null || true

package=quarvex
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
doc=$root/usr/share/doc/$package
mkdir -p "$doc"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: Quarvex"
  echo
  echo "Files: *"
  echo "Copyright: 2026 The Quarvex developers"
  echo "License: Expat"
  echo
  echo "License: Expat"
  sed -n '/^Permission/,/^SOFTWARE\.$/p' "$source_dir/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"
cat >"$work/changelog" <<EOF
$package ($version) unstable; urgency=medium

  * A throwaway package to check the install with lintian.

 -- The Quarvex developers <quarvex@example.org>  Sun, 13 Dec 2026 00:00:00 +0000
EOF
gzip -9n -c "$work/changelog" >"$doc/changelog.gz"

# The libraries the program links, as dpkg finds them, and the font its data
# links to.
mkdir -p "$work/debian" "$root/DEBIAN"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" >"$work/debian/control"
libraries=$(cd "$work" && dpkg-shlibdeps -O "$root/usr/lib/games/quarvex/quarvex" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $architecture
Maintainer: The Quarvex developers <quarvex@example.org>
Installed-Size: $size
Depends: $libraries, ttf-bitstream-vera
Section: games
Priority: optional
Homepage: https://quarvex.example.org/
Description: arcade shooter with ricocheting bullets
 Fly a ship that turns in steps and thrusts without friction, and knock
 waves of aliens dumb with bullets that bounce off the screen's edges.
 The ten best scores are kept in one table shared by every player.
EOF

(cd "$root" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
if [ "$(id -u)" = 0 ]; then owners=""; else owners="--root-owner-group"; fi
dpkg-deb --build $owners "$root" "$work/$package.deb" >/dev/null
echo "lintian on $package $version ($architecture):"
lintian --info --display-info --pedantic "$work/$package.deb" || true
lintian --fail-on error "$work/$package.deb" >/dev/null
