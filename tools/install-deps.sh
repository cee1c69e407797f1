#!/bin/sh
# Installs the missing Debian packages of the roles named, e.g.
#   tools/install-deps.sh run build        (what `make play` needs)
#   tools/install-deps.sh run build test   (what `make test` needs)
# Each role is a list in packages/<role>.txt.
set -eu
lists="$(dirname "$0")/../packages"
[ $# -gt 0 ] || { echo "usage: $0 run|build|test..." >&2; exit 2; }

missing=""
for role in "$@"; do
  list="$lists/$role.txt"
  [ -r "$list" ] || { echo "$0: no package list for role '$role' ($list)" >&2; exit 2; }
  for pkg in $(sed 's/#.*//' "$list"); do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    case "$status" in
      *" installed") ;;
      *) missing="$missing $pkg" ;;
    esac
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
