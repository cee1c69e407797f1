#!/usr/bin/env bash
# The package's life on a real dpkg, run as root inside the throwaway root
# that test_packageLife.sh makes (it refuses to run anywhere else): apt
# installs 1.0.0 and pulls in its dependencies, the package's autopkgtest
# plays it, 1.0.1 is installed over it, then it is removed and purged. The
# players' table must live through all but the purge, and the purge must
# leave nothing; test_packageLife.sh then compares the files.
# Argument: a directory holding quarvex_1.0.0_*.deb, the source tree in src/
# and later/, where quarvex_1.0.1_*.deb comes once built.
source "$(dirname "$0")/../e2e/lib.sh"
set -e
E2E_START_MS=$(e2e_now_ms)

WORK=${1:?usage: $0 <directory with the 1.0.0 package, src/ and later/>}
[[ $(stat -f -c %T /) == overlayfs ]] || e2e_fail "/ is no overlay: this runs in the throwaway root only"
FIRST=$(echo "$WORK"/quarvex_1.0.0_*.deb)
[[ -f $FIRST ]] || e2e_fail "no quarvex 1.0.0 package in $WORK"
# 1.0.1 is being built meanwhile; it shows up in later/ with a word on how
# its build went.
LATER=$WORK/later

PROGRAM=/usr/lib/games/quarvex/quarvex
SHARED_DIR=/var/games/quarvex
TABLE=$SHARED_DIR/quarvex.scores
LOCK=$TABLE.lock
export DEBIAN_FRONTEND=noninteractive

apt_get() { # log name, apt-get arguments...
    local log=$WORK/apt-$1.log
    shift
    apt-get -y --no-install-recommends "$@" >"$log" 2>&1 || { tail -n 30 "$log" >&2; e2e_fail "apt-get $*"; }
}
mode_owner() { stat -c '%a %U %G' "$1"; }
packages() { dpkg-query -W -f '${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' | sort; }
package_state() { dpkg-query -W -f '${db:Status-Abbrev}${Version}' quarvex 2>/dev/null || echo unknown; }
ten_lines() { for i in $(seq 10); do echo "$1"; done; }

check_table_files() { # when, the table's expected content
    e2e_check "$1: $SHARED_DIR is root:games 0755 ($(mode_owner "$SHARED_DIR"))" \
        test "$(mode_owner "$SHARED_DIR")" = "755 root games"
    e2e_check "$1: the table is root:games 0664 ($(mode_owner "$TABLE"))" \
        test "$(mode_owner "$TABLE")" = "664 root games"
    e2e_check "$1: the lock file is root:games 0660 ($(mode_owner "$LOCK"))" \
        test "$(mode_owner "$LOCK")" = "660 root games"
    e2e_check "$1: the table holds what it should" cmp -s "$TABLE" <(printf '%s\n' "$2")
}

packages >"$WORK/packages.before"
if [[ -d /var/games ]]; then GAMES_DIR=$SHARED_DIR; else GAMES_DIR=/var/games; fi

# --- apt pulls the dependencies in ----------------------------------------------
# The package's own dependencies, all but the C and C++ runtime the system is
# made of, go first with whatever needs them (the -dev packages of the
# build); they come back at the end.
RUNTIME=" libc6 libgcc-s1 libstdc++6 "
own=()
for dependency in $(dpkg-deb -f "$FIRST" Depends | tr ',|' '\n\n' | sed 's/(.*//; s/ //g'); do
    [[ $RUNTIME == *" $dependency "* ]] || own+=("$dependency")
done
e2e_check "the package depends on the SDL libraries and the font (${own[*]})" \
    eval '[[ " ${own[*]} " == *" libsdl1.2debian "* && " ${own[*]} " == *" ttf-bitstream-vera "* ]]'
apt_get purge-dependencies purge "${own[@]}"
mapfile -t taken_away < <(comm -23 "$WORK/packages.before" <(packages) | awk '{ print $2 }')
e2e_log "taken away: ${taken_away[*]}"

apt_get install-1.0.0 install "$FIRST"
e2e_check "apt installed quarvex 1.0.0 ($(package_state))" test "$(package_state)" = "ii 1.0.0"
for dependency in "${own[@]}"; do
    e2e_check "apt pulled in $dependency" \
        test "$(dpkg-query -W -f '${db:Status-Abbrev}' "$dependency" 2>/dev/null)" = "ii "
done

# --- as installed -------------------------------------------------------------------
e2e_check "the program is root:games 2755 ($(mode_owner "$PROGRAM"))" test "$(mode_owner "$PROGRAM")" = "2755 root games"
e2e_check "/usr/games/quarvex starts it" test "$(realpath /usr/games/quarvex)" = "$PROGRAM"
e2e_check "the table beside the program is the shared one" test "$(readlink /usr/lib/games/quarvex/quarvex.scores)" = "$TABLE"
check_table_files "installed" "$(ten_lines "empty 0")"
e2e_check "the lock file is empty" test ! -s "$LOCK"
e2e_check "the package ships neither the table nor its directory" eval '! dpkg -S "$SHARED_DIR" >/dev/null 2>&1'
e2e_check "the package has no conffile" test -z "$(dpkg-query -W -f '${Conffiles}' quarvex)"

# --- its autopkgtest, as an ordinary user -------------------------------------------
e2e_log "autopkgtest (plays a whole game; a minute or two)"
# Python would leave autopkgtest's own modules compiled in /usr/share.
if ! PYTHONDONTWRITEBYTECODE=1 autopkgtest --no-built-binaries --output-dir "$WORK/autopkgtest" "$WORK/src" -- null >"$WORK/autopkgtest.log" 2>&1; then
    tail -n 5 "$WORK/autopkgtest.log" >&2
    for stderr in "$WORK"/autopkgtest/*-stderr; do
        [[ -s $stderr ]] && { echo "--- ${stderr##*/}:" && tail -n 20 "$stderr"; } >&2
    done
    e2e_fail "autopkgtest failed (its log: $WORK/autopkgtest.log)"
fi
e2e_check "autopkgtest ran both tests and both passed: $(tr '\n' ';' <"$WORK/autopkgtest/summary")" \
    test "$(awk '{ print $1, $2 }' "$WORK/autopkgtest/summary" | sort | tr '\n' ';')" = "group-held-back PASS;shared-scores PASS;"

# --- the upgrade keeps the table and gives it back to the game -----------------------
e2e_wait_until 300 "the build of 1.0.1 has ended" test -e "$LATER/status"
e2e_check "and built the package ($(cat "$LATER/status"))" test "$(cat "$LATER/status")" = 0
SECOND=$(echo "$LATER"/quarvex_1.0.1_*.deb)
# As a player could have left it with a game that still made its own files.
scores=$(printf 'ace %d\n' 900 800 700 600 500 400 300 200 100 0)
printf '%s\n' "$scores" >"$TABLE"
chown nobody:nogroup "$TABLE"
chmod 0600 "$TABLE"
# In an older layout anyone in games could write the directory, and a link
# planted there must not hand the file it points at to that group.
chmod 0775 "$SHARED_DIR"
secret=$(mktemp /root/quarvex-secret.XXXXXX)
echo secret >"$secret"
rm "$LOCK"
ln -s "$secret" "$LOCK"
apt_get install-1.0.1 install "$SECOND"
e2e_check "apt upgraded quarvex to 1.0.1 ($(package_state))" test "$(package_state)" = "ii 1.0.1"
check_table_files "upgraded" "$scores"
e2e_check "the upgrade gave back a regular lock file, empty" test -f "$LOCK" -a ! -L "$LOCK" -a ! -s "$LOCK"
aside=("$LOCK".moved-aside.*)
e2e_check "it moved the link aside, unfollowed (${aside[*]})" test "${#aside[@]}" = 1 -a "$(readlink "${aside[0]}")" = "$secret"
e2e_check "the file it points at is still root:root 0600 ($(mode_owner "$secret"))" \
    test "$(mode_owner "$secret")" = "600 root root"
e2e_check "and still holds what it did" test "$(cat "$secret")" = secret
e2e_check "postinst said so" \
    grep -q "quarvex.scores.lock was a symbolic link, not a file of its own: moved aside" "$WORK/apt-install-1.0.1.log"

# A named pipe would make the game's open of the table hang, and postinst's
# too if it waited on one; a directory is no file to give the game either.
# Each is moved aside by the configure of a reinstall, and a new file made.
chmod 0775 "$SHARED_DIR"
rm "$TABLE" "$LOCK"
mkfifo -m 0666 "$TABLE"
mkdir "$LOCK"
echo "a player's" >"$LOCK/inside"
timeout 120 dpkg -i "$SECOND" >"$WORK/dpkg-reinstall.log" 2>&1 ||
    { tail -n 20 "$WORK/dpkg-reinstall.log" >&2; e2e_fail "the reinstall over a named pipe and a directory failed or hung"; }
e2e_check "reinstalled, quarvex is 1.0.1 ($(package_state))" test "$(package_state)" = "ii 1.0.1"
check_table_files "reinstalled over a named pipe and a directory" "$(ten_lines "empty 0")"
e2e_check "the lock file is a new one, empty" test -f "$LOCK" -a ! -s "$LOCK"
aside=("$TABLE".moved-aside.*)
e2e_check "the pipe was moved aside (${aside[*]})" test "${#aside[@]}" = 1 -a -p "${aside[0]}"
# Beside the link moved aside by the upgrade.
moved_directory() {
    local aside
    for aside in "$LOCK".moved-aside.*; do
        [[ -d $aside && ! -L $aside && $(cat "$aside/inside") == "a player's" ]] && return 0
    done
    return 1
}
e2e_check "the directory was moved aside, whole" moved_directory
for what in "quarvex.scores was a named pipe" "quarvex.scores.lock was a directory"; do
    e2e_check "postinst said $what" grep -q "$what, not a file of its own: moved aside" "$WORK/dpkg-reinstall.log"
done
# As the game saves, in place.
printf '%s\n' "$scores" >"$TABLE"

# --- remove keeps the table, purge takes everything -------------------------------------
apt_get remove remove quarvex
e2e_check "removed, the package keeps only its purge to do ($(package_state))" test "$(package_state)" = "rc 1.0.1"
e2e_check "the program is gone" test ! -e "$PROGRAM" -a ! -L /usr/games/quarvex
e2e_check "the table outlives the remove" cmp -s "$TABLE" <(printf '%s\n' "$scores")
# A backup an earlier game made of a table read in part.
printf 'ace 1\n' >"$TABLE.bak"
# Odd things at the names the purge removes: a link to a directory of
# root's, a named pipe, a directory, and a new file postinst was making when
# it was stopped. The purge follows none of them and is stopped by none.
secret_dir=$(mktemp -d /root/quarvex-secret.XXXXXX)
echo secret >"$secret_dir/file"
chmod 0775 "$SHARED_DIR"
rm "$TABLE" "$LOCK"
ln -s "$secret_dir" "$TABLE"
mkfifo -m 0666 "$LOCK"
mkdir "$TABLE.tmp"
echo "a player's" >"$TABLE.tmp/inside"
ln -s "$secret_dir/file" "$TABLE.tmp/link"
printf 'empty 0\n' >"$SHARED_DIR/.new.AbC123"
apt_get purge purge quarvex
e2e_check "purged, dpkg knows no quarvex ($(package_state))" test "$(package_state)" = unknown
e2e_check "the purge took the table, its lock, backup and everything moved aside, and $GAMES_DIR" test ! -e "$GAMES_DIR"
e2e_check "the files the links pointed at are still there, as they were" \
    test "$(cat "$secret") $(cat "$secret_dir/file") $(mode_owner "$secret")" = "secret secret 600 root root"
rm -r "$secret" "$secret_dir"

# --- the system as it was -----------------------------------------------------------
apt_get put-back install "${taken_away[@]}"
e2e_check "the same packages as before, in the same versions" cmp -s "$WORK/packages.before" <(packages)
e2e_pass
