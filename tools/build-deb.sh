#!/bin/sh
# Builds the Debian package the way Debian builds it, offline, with
# `dpkg-buildpackage -us -uc -b`. That writes its outputs beside the source
# tree, so the build runs in a copy of the tree inside the output directory:
# everything stays there, and the clone's parent is never written.
#   tools/build-deb.sh [output directory, default build-deb]
# Leaves in the output directory the .deb, the build's log (.build) and its
# record of the build environment (.buildinfo), and the built tree in tree/,
# which `make test-deb` rebuilds a later version in.
set -eu
source_dir=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in git dpkg-buildpackage dh; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool: tools/install-deps.sh run build" >&2; exit 1; }
done

# The files git knows, committed or not, as they stand in the working tree.
tree=$out/tree/quarvex
rm -rf "$out/tree"
mkdir -p "$tree"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -C "$tree" -xf -

cd "$tree"
version=$(dpkg-parsechangelog -S Version)
architecture=$(dpkg --print-architecture)
name=quarvex_${version}_$architecture
rm -f "$out/$name.deb" "$out/$name.build" "$out/$name.buildinfo"
start=$(date +%s)
if ! DEB_BUILD_OPTIONS="parallel=${DEB_JOBS:-2}" dpkg-buildpackage -us -uc -b >"$out/$name.build" 2>&1; then
  tail -n 40 "$out/$name.build" >&2
  echo "$0: dpkg-buildpackage failed; the whole log is $out/$name.build" >&2
  exit 1
fi
mv "../$name.deb" "../$name.buildinfo" "$out/"
rm -f "../$name.changes"
echo "built $out/$name.deb in $(($(date +%s) - start)) s (log: $out/$name.build)"
