#!/usr/bin/env bash
# `make test-deb`: the package's whole life on a real dpkg, in a throwaway
# root that leaves the machine as it was. The root is this machine's own,
# seen through an overlay whose changes go to a tmpfs, in a private mount
# and PID namespace: no download, ready in a second, and gone with every
# process in it when the test ends. In it packageLife.sh installs the
# package with apt, runs its autopkgtest, upgrades it to a 1.0.1 repacked
# here, removes and purges it. Then every file the cycle touched is listed
# as the machine has it and as the throwaway root has it after the purge:
# the two listings must match, but for apt's and dpkg's own records and the
# caches their triggers rebuild, and none of those may still name the game.
# Argument: the package build directory of `make deb` (build-deb). Needs root.
set -euo pipefail
SCRIPT=$(realpath "$0")
SOURCE_DIR=$(cd "$(dirname "$SCRIPT")/../.." && pwd)

# The changes the cycle may leave behind: records and rebuilt caches.
BOOKKEEPING='^/(var/lib/dpkg/(status|status-old|available|lock.*|triggers/.*|info/format)|var/lib/apt/.*|var/cache/(apt|debconf|fontconfig|man)/.*|var/log/.*|etc/ld\.so\.cache|usr/share/icons/hicolor/icon-theme\.cache|usr/share/applications/mimeinfo\.cache)$'
# Records whose history may name the game.
HISTORY='^/var/log/'

log() { printf '[%5ss] %s\n' "$SECONDS" "$*"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# How each path stands under a root: type and mode, owner, size of a file
# and target of a link; then the names in each directory, which an overlay
# could hide. Absolute paths, one a line, on standard input.
describe() { # root
    local root=$1
    sed "s|^|$root|" | tr '\n' '\0' | xargs -0r stat -c '%n|%F|%a|%U:%G|%s|%N' 2>/dev/null |
        awk -F'|' -v OFS='|' -v cut=$((${#root} + 1)) '{
            $1 = substr($1, cut)
            if ($2 != "regular file") $5 = "-"
            if ($2 == "symbolic link") sub(/^.* -> /, "", $6); else $6 = ""
            print }' || true
}
children() { # root, directories on standard input
    local root=$1
    sed "s|^|$root|" | tr '\n' '\0' |
        xargs -0r sh -c 'find "$@" -mindepth 1 -maxdepth 1' find 2>/dev/null |
        sed "s|^$root||; s|\$| is there|" || true
}
listing() { # root, touched paths file, touched directories file
    { describe "$1" <"$2"; children "$1" <"$3"; } | LC_ALL=C sort
}

# --- stage 2: in the private namespaces -----------------------------------------
if [[ ${1:-} == --in-namespace ]]; then
    WORK=$2
    layers=$WORK/layers
    mount -t tmpfs -o mode=0755 throwaway "$layers"
    mkdir "$layers/upper" "$layers/work" "$layers/root"
    root=$layers/root
    mount -t overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" throwaway "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    for dir in dev/shm tmp run; do mount -t tmpfs -o mode=1777 throwaway "$root/$dir"; done
    chmod 0755 "$root/run"
    # apt keeps its cache of the package lists here, where the machine's own
    # setting has it rebuilt at every call: seconds each time.
    mkdir "$root/run/apt-cache"
    printf 'Dir::Cache::pkgcache "/run/apt-cache/pkgcache.bin";\nDir::Cache::srcpkgcache "/run/apt-cache/srcpkgcache.bin";\n' \
        >"$root/etc/apt/apt.conf.d/zz-quarvex-test-cache"
    # Nor does man-db rebuild its index after every dpkg run (seconds again,
    # for the build's -dev packages), as Debian's own switch allows.
    rm -f "$root/var/lib/man-db/auto-update"
    mkdir "$root/tmp/quarvex"
    cp -a "$WORK/payload/src" "$WORK/payload/"*.deb "$root/tmp/quarvex/"
    # 1.0.1 is still being built outside.
    mkdir "$root/tmp/quarvex/later"
    mount --bind -o ro "$WORK/payload/later" "$root/tmp/quarvex/later"
    log "throwaway root ready"

    status=0
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        bash /tmp/quarvex/src/tests/deb/packageLife.sh /tmp/quarvex || status=$?
    rm "$root/etc/apt/apt.conf.d/zz-quarvex-test-cache"
    if [[ -e /var/lib/man-db/auto-update ]]; then cp -a /var/lib/man-db/auto-update "$root/var/lib/man-db/"; fi
    if ((status != 0)); then
        mkdir -p "$WORK/kept"
        cp -a "$root/tmp/quarvex/." "$WORK/kept/" 2>/dev/null || true
        exit "$status"
    fi

    # Everything the cycle changed is in the overlay's upper layer.
    (cd "$layers/upper" && find . -mindepth 1 -printf '/%P\n') | LC_ALL=C sort >"$WORK/touched"
    (cd "$layers/upper" && find . -mindepth 1 -type d -printf '/%P\n') | LC_ALL=C sort >"$WORK/touched-dirs"
    listing "" "$WORK/touched" "$WORK/touched-dirs" >"$WORK/listing.machine"
    listing "$root" "$WORK/touched" "$WORK/touched-dirs" >"$WORK/listing.after"
    log "$(wc -l <"$WORK/touched") paths touched; their listings: $(wc -l <"$WORK/listing.machine") lines"
    { diff "$WORK/listing.machine" "$WORK/listing.after" || true; } | sed -n 's/^[<>] //p' |
        sed 's/|.*//; s/ is there$//' | LC_ALL=C sort -u >"$WORK/differing"
    leftovers=$(grep -Ev "$BOOKKEEPING" "$WORK/differing" || true)
    [[ -z $leftovers ]] || {
        { diff "$WORK/listing.machine" "$WORK/listing.after" || true; } | grep -F -f <(echo "$leftovers") | head -n 40 >&2
        fail "the cycle left changes in the file system: $(head -n 20 <<<"$leftovers" | tr '\n' ' ')"
    }
    naming=$(grep -i quarvex "$WORK/differing" || true)
    [[ -z $naming ]] || fail "paths of the game left after the purge: $naming"
    records=$(grep -Ev "$HISTORY" "$WORK/differing" | sed "s|^|$root|" | tr '\n' '\0' |
        xargs -0r grep -lis quarvex 2>/dev/null | sed "s|^$root||" || true)
    [[ -z $records ]] || fail "records that still name the game after the purge: $records"
    log "ok: after the purge the file system is the machine's, but for $(wc -l <"$WORK/differing") records and caches: $(tr '\n' ' ' <"$WORK/differing" | cut -c1-300)"
    exit 0
fi

# --- stage 1: on the machine ---------------------------------------------------------
OUT=${1:?usage: $0 <package build directory, e.g. build-deb>}
OUT=$(cd "$OUT" && pwd)
[[ $(id -u) == 0 ]] || fail "needs root: it installs packages with apt, in a throwaway root of its own"
for tool in unshare chroot dpkg-deb git; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool"
done
architecture=$(dpkg --print-architecture)
FIRST=$OUT/quarvex_1.0.0_$architecture.deb
[[ -f $FIRST ]] || fail "no package built in $OUT: make deb"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quarvex-package-life.XXXXXX")
SECOND_BUILD=""
cleanup() {
    local status=$?
    if [[ -n $SECOND_BUILD ]]; then
        kill -- -"$SECOND_BUILD" 2>/dev/null
        wait "$SECOND_BUILD" 2>/dev/null
    fi
    if ((status == 0)); then
        rm -rf "$WORK"
    else
        rmdir "$WORK/layers" 2>/dev/null || true
        echo "kept for a look: $WORK" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$WORK/payload" "$WORK/layers"

# 1.0.1: the same files packed again under a newer version, which is all an
# upgrade needs to run the maintainer scripts of one version over another's
# files: seconds, where a rebuild of the package took a minute of the
# processor. It lands in later/ with its status last, while the throwaway
# root installs and plays 1.0.0.
build_second() {
    local unpacked=$WORK/repack status=0
    {
        dpkg-deb -R "$FIRST" "$unpacked" &&
            sed -i 's/^Version: .*/Version: 1.0.1/' "$unpacked/DEBIAN/control" &&
            dpkg-deb -b "$unpacked" "$WORK/payload/later/quarvex_1.0.1_$architecture.deb"
    } >"$WORK/repack-1.0.1.log" 2>&1 || status=$?
    if ((status != 0)); then tail -n 30 "$WORK/repack-1.0.1.log" >&2; fi
    rm -rf "$unpacked"
    echo "$status" >"$WORK/payload/later/status.new"
    mv "$WORK/payload/later/status.new" "$WORK/payload/later/status"
}
mkdir "$WORK/payload/later"
# In a process group of its own, to be stopped whole.
set -m
build_second &
SECOND_BUILD=$!
set +m
cp "$FIRST" "$WORK/payload/"

# The source tree the autopkgtest reads, as git knows it.
mkdir "$WORK/payload/src"
(cd "$SOURCE_DIR" && git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- --ignore-failed-read -cf - 2>/dev/null) | tar -C "$WORK/payload/src" -xf -

status=0
unshare --mount --pid --fork --propagation private "$SCRIPT" --in-namespace "$WORK" || status=$?
wait "$SECOND_BUILD"
SECOND_BUILD=""
((status == 0)) || exit "$status"
log "PASS: install, autopkgtest, upgrade, remove and purge in a throwaway root, in $SECONDS s"
