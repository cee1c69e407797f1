#!/bin/sh
# Installs the missing Debian packages of the roles named, e.g.
#   tools/install-deps.sh run build        (what `make play` needs)
#   tools/install-deps.sh run build test web   (what `make test` needs)
# Each role is a list in packages/<role>.txt.
set -eu
lists="$(dirname "$0")/../packages"
[ $# -gt 0 ] || { echo "usage: $0 run|build|test|web..." >&2; exit 2; }

# The installed packages' names, and the names they stand in for, as
# NodeSource's nodejs does for npm: asking apt for those would only
# conflict. One read of dpkg's records for them all.
installed=$(dpkg-query -W -f='${db:Status-Abbrev}|${Package}, ${Provides}\n' 2>/dev/null |
  sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/ *(.*//; s/^ *//')

missing=""
for role in "$@"; do
  list="$lists/$role.txt"
  [ -r "$list" ] || { echo "$0: no package list for role '$role' ($list)" >&2; exit 2; }
  for pkg in $(sed 's/#.*//' "$list"); do
    printf '%s\n' "$installed" | grep -qxF "$pkg" || missing="$missing $pkg"
  done
done
[ -z "$missing" ] && exit 0

install="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" = 0 ]; then
  sudo=""
elif command -v sudo >/dev/null 2>&1; then
  sudo="sudo"
else
  echo "Missing Debian packages; as root, run: apt-get update && $install" >&2
  exit 1
fi
echo "Installing:$missing"
$sudo apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive $install
