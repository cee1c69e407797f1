#!/bin/sh
# Debian's checks on the built package: lintian must find no error or
# warning (its info and pedantic tags are printed, for a look), and the
# program must carry the hardening features hardening-check looks for.
#   tools/lintian-deb.sh build-deb/quarvex_<version>_<arch>.deb
set -eu
deb=${1:?usage: $0 <package>}
[ -f "$deb" ] || { echo "$0: no package $deb: make deb" >&2; exit 1; }
for tool in lintian hardening-check dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool: tools/install-deps.sh test" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "lintian $(lintian --version | sed 's/^Lintian v//') on $deb:"
status=0
lintian --info --pedantic --display-experimental --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 || status=$?
grep -v '^running with root privileges is not recommended!$' "$work/lintian.out" || true
[ "$status" = 0 ] || { echo "$0: lintian reports an error or a warning" >&2; exit 1; }

dpkg-deb -x "$deb" "$work/root"
# Control flow protection shows only once every object linked in carries its
# mark, and Debian 12's C start files do not: no program built there passes
# (dpkg's own neither), so that one check is left out.
hardening-check --nocfprotection "$work/root/usr/lib/games/quarvex/quarvex"
