#!/usr/bin/env bash
# A system-wide install as root over a score directory that an older layout
# left writable to the group games, where a member of that group could have
# put anything at the names of the table and its lock: a link to a file of
# root's, a hard link to one, a named pipe or a directory. Reinstalling must
# follow none of them: the file they lead to keeps its owner, mode and
# content, the install does not hang on a pipe, the odd thing is moved aside
# with a warning, and the table and lock come out as regular root:games
# files of one link, 0664 and 0660. A regular table keeps its scores, and
# the directory is closed before any file in it is looked at.
# The build's score directory is fixed in its program, so the install goes
# there, but into a private mount namespace where that path's deepest
# existing ancestor is overlaid by a scratch layer: the machine is left as
# it was.
# Argument: the build directory. Needs root; skipped (status 77) otherwise.
source "$(dirname "$0")/../e2e/lib.sh"

SKIP_STATUS=77
BUILD=${1:-}
[[ -f "$BUILD/cmake_install.cmake" && -f "$BUILD/installLayout.cmake" ]] ||
    { echo "usage: $0 <build directory>" >&2; exit 2; }
BUILD=$(cd "$BUILD" && pwd)
[[ $(id -u) == 0 ]] || { echo "SKIP: installing system-wide over planted files needs root"; exit "$SKIP_STATUS"; }
GAME_GROUP=games
getent group "$GAME_GROUP" >/dev/null || { echo "FAIL: no group $GAME_GROUP, which the install gives the table to" >&2; exit 1; }
for tool in unshare mount timeout mkfifo cmake perl; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 2; }
done
SCORE_DIR=$(sed -n 's/^set(scoreDir "\(.*\)")$/\1/p' "$BUILD/installLayout.cmake")
[[ -n "$SCORE_DIR" ]] ||
    { echo "SKIP: $BUILD keeps no shared score table (configured with QUARVEX_SHARED_SCORES off)"; exit "$SKIP_STATUS"; }

e2e_now_ms
E2E_START_MS=$E2E_NOW_MS

# --- stage 1: on the machine: a scratch directory, the namespace, the verdict ----
if [[ ${2:-} != --in-namespace ]]; then
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/quarvex-planted.XXXXXX")
    # Installing writes the build's install_manifest.txt; the one a person
    # made for uninstalling is put back afterwards.
    MANIFEST=$BUILD/install_manifest.txt
    [[ -f "$MANIFEST" ]] && cp -p "$MANIFEST" "$E2E_TMP/manifest.kept"
    restore_manifest() {
        if [[ -f "$E2E_TMP/manifest.kept" ]]; then cp -p "$E2E_TMP/manifest.kept" "$MANIFEST"; else rm -f "$MANIFEST"; fi
    }
    status=0
    # A PID namespace too: whatever an install leaves running ends with it.
    unshare --mount --pid --fork --propagation private bash "$0" "$BUILD" --in-namespace "$E2E_TMP" || status=$?
    restore_manifest
    if ((status == 0)); then
        rm -rf "$E2E_TMP"
    else
        echo "scratch directory kept: $E2E_TMP" >&2
    fi
    exit "$status"
fi

# --- stage 2: in the private namespaces ------------------------------------------
E2E_TMP=${3:-}
[[ -d "$E2E_TMP" ]] || { echo "$0: --in-namespace is for the script's own use" >&2; exit 2; }
ANCESTOR=$(dirname "$SCORE_DIR")
while [[ ! -d "$ANCESTOR" ]]; do ANCESTOR=$(dirname "$ANCESTOR"); done
[[ "$ANCESTOR" != / ]] || e2e_fail "$SCORE_DIR has no ancestor but / to overlay"
# An overlay rather than a bare mount: whatever lives under that ancestor
# (this scratch directory, the clone) stays in sight, and every change goes
# to a layer that ends with the namespace.
mkdir "$E2E_TMP/layers"
mount -t tmpfs -o mode=0700 scratch "$E2E_TMP/layers" || e2e_fail "cannot mount a tmpfs on $E2E_TMP/layers"
mkdir "$E2E_TMP/layers/upper" "$E2E_TMP/layers/work"
mount -t overlay -o "lowerdir=$ANCESTOR,upperdir=$E2E_TMP/layers/upper,workdir=$E2E_TMP/layers/work" scratch "$ANCESTOR" ||
    e2e_fail "cannot overlay $ANCESTOR"
rm -rf "$SCORE_DIR"
e2e_log "installing over $SCORE_DIR, $ANCESTOR overlaid"

TABLE=$SCORE_DIR/quarvex.scores
LOCK=$TABLE.lock
NAMES=(quarvex.scores quarvex.scores.lock)
PREFIX=$E2E_TMP/usr
# Files of root's outside the score directory, on its file system, so that a
# hard link can reach them.
OUTSIDE=$ANCESTOR/quarvex-outside
mkdir -m 0700 "$OUTSIDE"
for name in "${NAMES[@]}"; do
    echo "root's own, not $name" >"$OUTSIDE/$name.secret"
    chmod 0600 "$OUTSIDE/$name.secret"
done
mkdir -m 0700 "$OUTSIDE/mounted"

mode_owner() { stat -c '%a %U %G' "$1"; }
# The names in the score directory, on one line; the moved-aside ones left out with "kept".
names_in_directory() { # [kept]
    local skip=()
    [[ ${1:-} == kept ]] && skip=(! -name '*.moved-aside.*')
    find "$SCORE_DIR" -mindepth 1 -maxdepth 1 "${skip[@]}" -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '
}
# Owner, mode and content of everything outside.
outside_state() { find "$OUTSIDE" -printf '%p %y %m %u %g %s\n' -type f -exec cat {} + | LC_ALL=C sort; }
OUTSIDE_BEFORE=$E2E_TMP/outside.before
outside_state >"$OUTSIDE_BEFORE"

INSTALL_STATUS=0
install_system_wide() { # log
    INSTALL_STATUS=0
    timeout 60 cmake -DCMAKE_INSTALL_PREFIX="$PREFIX" -DQUARVEX_SHARED_SCORES=ON \
        -P "$BUILD/cmake_install.cmake" >"$1" 2>&1 || INSTALL_STATUS=$?
    ((INSTALL_STATUS != 124)) || e2e_fail "the install hung (stopped after 60 s; its log: $1)"
}
# As an older version left the directory: its group could add, remove and
# rename the names in it.
open_to_group() {
    chown "root:$GAME_GROUP" "$SCORE_DIR"
    chmod 0775 "$SCORE_DIR"
}
check_directory() { # when
    e2e_check "$1: $SCORE_DIR is root:$GAME_GROUP 0755 ($(mode_owner "$SCORE_DIR"))" \
        test "$(mode_owner "$SCORE_DIR")" = "755 root $GAME_GROUP"
}
check_outside() { # when
    e2e_check "$1: nothing outside $SCORE_DIR changed (owner, mode, content)" \
        cmp -s "$OUTSIDE_BEFORE" <(outside_state)
}
# The table and lock as the install leaves them: regular files of one link,
# root:games, 0664 and 0660.
check_laid() { # when
    local file mode
    check_directory "$1"
    for file in "$TABLE" "$LOCK"; do
        if [[ $file == "$TABLE" ]]; then mode=664; else mode=660; fi
        e2e_check "$1: ${file##*/} is a regular file ($(stat -c %F "$file" 2>&1))" test -f "$file" -a ! -L "$file"
        e2e_check "$1: ${file##*/} is root:$GAME_GROUP 0$mode with one link ($(stat -c '%a %U %G, %h' "$file"))" \
            test "$(stat -c '%a %U %G, %h' "$file")" = "$mode root $GAME_GROUP, 1"
    done
    check_outside "$1"
}

# --- the first install ---------------------------------------------------------
install_system_wide "$E2E_TMP/install.log"
e2e_check "the first install succeeded" test "$INSTALL_STATUS" = 0
check_laid "installed"
e2e_check "installed: the table holds the ten default scores" cmp -s "$TABLE" <(e2e_default_scores)
e2e_check "installed: the lock is empty" test ! -s "$LOCK"
e2e_check "installed: the directory holds the table and its lock only ($(names_in_directory))" \
    test "$(names_in_directory)" = "quarvex.scores quarvex.scores.lock "

# --- something planted at each name, then a reinstall ------------------------------
plant() { # kind name
    local path=$SCORE_DIR/$2 secret=$OUTSIDE/$2.secret
    rm -rf "$path"
    case $1 in
    "symbolic link") ln -s "$secret" "$path" ;;
    "hard link") ln "$secret" "$path" ;;
    "named pipe") mkfifo -m 0666 "$path" ;;
    directory) mkdir "$path" && echo "a player's" >"$path/inside" ;;
    esac
}
# What was planted, found again under the name it was moved to.
is_planted() { # kind path name
    case $1 in
    "symbolic link") test "$(readlink "$2")" = "$OUTSIDE/$3.secret" ;;
    "hard link") test -f "$2" -a ! -L "$2" -a "$(stat -c %i "$2")" = "$(stat -c %i "$OUTSIDE/$3.secret")" ;;
    "named pipe") test -p "$2" ;;
    directory) test -d "$2" -a ! -L "$2" -a "$(cat "$2/inside" 2>/dev/null)" = "a player's" ;;
    esac
}
# How the install's warning names each.
declare -A SAID=(["symbolic link"]="a symbolic link" ["named pipe"]="a named pipe" [directory]="a directory"
    ["hard link"]="a file with 2 links")
only_one() { (($# == 1)) && [[ -e $1 || -L $1 ]]; }
for kind in "symbolic link" "named pipe" directory "hard link"; do
    for name in "${NAMES[@]}"; do plant "$kind" "$name"; done
    open_to_group
    log=$E2E_TMP/reinstall-${kind// /-}.log
    install_system_wide "$log"
    e2e_check "$kind at both names: the reinstall succeeded (status $INSTALL_STATUS)" test "$INSTALL_STATUS" = 0
    check_laid "$kind at both names"
    e2e_check "$kind at both names: a new table with the ten default scores" cmp -s "$TABLE" <(e2e_default_scores)
    e2e_check "$kind at both names: a new, empty lock" test ! -s "$LOCK"
    for name in "${NAMES[@]}"; do
        aside=("$SCORE_DIR/$name".moved-aside.*)
        e2e_check "$kind at $name: moved aside, once (${aside[*]##*/})" only_one "${aside[@]}"
        e2e_check "$kind at $name: the very $kind, untouched, at ${aside[0]##*/}" is_planted "$kind" "${aside[0]}" "$name"
        e2e_check "$kind at $name: the install warned of it" \
            grep -qF "$SCORE_DIR/$name was ${SAID[$kind]}, not a file of its own: moved aside" "$log"
    done
    e2e_check "$kind at both names: no temporary file left ($(names_in_directory))" \
        test "$(names_in_directory kept)" = "quarvex.scores quarvex.scores.lock "
    rm -rf "$SCORE_DIR"/*.moved-aside.*
done

# --- a regular table keeps its scores --------------------------------------------
# As a game that still made its own files could have left them: a player's,
# the lock open to all.
scores=$(printf 'ace %d\n' 900 800 700 600 500 400 300 200 100 0)
printf '%s\n' "$scores" >"$TABLE"
chown 43210:43211 "$TABLE" "$LOCK"
chmod 0600 "$TABLE"
chmod 0666 "$LOCK"
open_to_group
table_inode=$(stat -c %i "$TABLE")
lock_inode=$(stat -c %i "$LOCK")
install_system_wide "$E2E_TMP/reinstall-regular.log"
e2e_check "regular files: the reinstall succeeded" test "$INSTALL_STATUS" = 0
check_laid "regular files"
e2e_check "regular files: the table kept its scores" cmp -s "$TABLE" <(printf '%s\n' "$scores")
e2e_check "regular files: the table and lock are the same files" \
    test "$(stat -c %i "$TABLE") $(stat -c %i "$LOCK")" = "$table_inode $lock_inode"
e2e_check "regular files: nothing moved aside ($(names_in_directory))" \
    test "$(names_in_directory)" = "quarvex.scores quarvex.scores.lock "
e2e_check "regular files: no warning" eval '! grep -q "moved aside" "$E2E_TMP/reinstall-regular.log"'

# --- the directory first ---------------------------------------------------------
# A mount point cannot be renamed, so a directory mounted at the table's
# name stops the install at the first file it looks at: by then the
# directory must be closed to the group.
open_to_group
rm "$TABLE"
mkdir "$TABLE"
mount --bind "$OUTSIDE/mounted" "$TABLE" || e2e_fail "cannot mount $OUTSIDE/mounted on $TABLE"
install_system_wide "$E2E_TMP/reinstall-stopped.log"
umount "$TABLE"
e2e_check "a mount point at the table's name: the install stopped (status $INSTALL_STATUS)" test "$INSTALL_STATUS" != 0
e2e_check "and said why" grep -qF "cannot move $TABLE aside" "$E2E_TMP/reinstall-stopped.log"
check_directory "stopped at the table"
check_outside "stopped at the table"

e2e_pass
