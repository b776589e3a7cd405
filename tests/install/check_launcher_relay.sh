#!/bin/sh
# The installed launcher started as from a desktop (no terminal, DISPLAY set, xmessage on PATH), so
# that it relays the report, around a stand-in program: its status is the program's own whatever
# becomes of the relayed lines (3 when they can't be written), it ends about a second after the
# program even when its log takes nothing, and a signal at any point leaves nothing in TMPDIR.
# Usage: check_launcher_relay.sh <installed launcher> <case: unwritable_log, full_file_system,
#        stalled_log or signal_at_mktemp>
# Each case prints its row of the robustness table (an "observed:" line, as the C++ cases do).
set -u
launcher=$1 case=$2
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch
holder=''
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null
    left_behind | while read -r left _; do kill -KILL "$left" 2>/dev/null; done
    remove_scratch
}
trap cleanup EXIT

# The stand-in writes STAND_IN_LINES report lines of 60 bytes, notes when it ends, and exits with
# STAND_IN_STATUS.
mkdir "$work/bin"
cat >"$work/stand-in" <<'STANDIN'
#!/bin/sh
i=0
while [ "$i" -lt "${STAND_IN_LINES:-3}" ]; do
    printf 'report line %05d of the stand-in, as long as a button line\n' "$i"
    i=$((i + 1))
done >&2
date +%s%N >"$STAND_IN_DONE"
exit "${STAND_IN_STATUS:-0}"
STANDIN
chmod +x "$work/stand-in"
sed "s|^program=.*|program='$work/stand-in'|" "$launcher" >"$work/launcher"
chmod +x "$work/launcher"
# xmessage stands in for the desktop (the launcher tells a failure there); it shows nothing.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xmessage"
chmod +x "$work/bin/xmessage"


# desktop [VAR=value...] -- <command words>: runs them as the desktop would start the launcher.
desktop() {
    env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY DISPLAY=:99 PATH="$work/bin:$PATH" \
        PADWATCH_CHECK_RUN="$work" STAND_IN_DONE="$work/done" TMPDIR="$work/tmp" "$@"
}
mkdir "$work/tmp"
no_temporary_left() { [ -z "$(ls -A "$work/tmp")" ]; }

unwritable_log() {
    # The relayed lines as written, and the status the program's.
    desktop STAND_IN_STATUS=0 "$work/launcher" </dev/null >/dev/null 2>"$work/plain.err"
    status=$?
    [ "$status" -eq 0 ] || fail "relayed to a file: exit status $status, expected 0"
    { [ "$(wc -l <"$work/plain.err")" -eq 3 ] && grep -q '^report line 00002 ' "$work/plain.err"; } ||
        fail "relayed to a file: the report differs: $(cat "$work/plain.err")"
    # A log that can't be written: lines lost, as the program itself says with 3; a failure keeps its own.
    seen=''
    for pair in 0:3 2:2; do
        desktop STAND_IN_STATUS="${pair%:*}" "$work/launcher" </dev/null >/dev/null 2>/dev/full
        status=$?
        seen="$seen, program ${pair%:*} -> launcher $status"
        [ "$status" -eq "${pair#*:}" ] ||
            fail "relayed to /dev/full, program status ${pair%:*}: exit status $status, expected ${pair#*:}"
    done
    observed "log /dev/full" "relayed to a file: exit 0, 3 lines$seen"
}

full_file_system() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: mounting the small file system needs root"
        exit 77
    fi
    mkdir "$work/small"
    desktop STAND_IN_LINES=200 unshare --mount --propagation private sh -c \
        'mount -t tmpfs -o size=4k none "$1" || exit 97; "$2" 2>"$1/log"' sh "$work/small" "$work/launcher" \
        </dev/null >/dev/null 2>&1
    status=$?
    [ "$status" -eq 3 ] || fail "relayed to a full file system: exit status $status, expected 3"
    observed "log a file on a full file system (12 KB relayed into 4 KB)" "exit $status"
}

stalled_log() {
    # 1,500 lines fill the log's pipe and the launcher's own; once the program has ended, the
    # launcher gives the relay about a second, and its lines are lost (3).
    # shellcheck disable=SC2216  # the log's reader never reads
    {
        desktop STAND_IN_LINES=1500 "$work/launcher" </dev/null 2>&1
        echo $? >"$work/stalled.status"
    } | sleep 60 &
    holder=$!
    poll 400 test -s "$work/done" || fail "stalled log: the stand-in never ended"
    poll 200 test -s "$work/stalled.status" || fail "stalled log: the launcher still runs 10 s after the program ended"
    took=-1
    if [ -s "$work/done" ] && [ -s "$work/stalled.status" ]; then
        took=$((($(date +%s%N) - $(cat "$work/done")) / 1000000))
        [ "$took" -lt 2500 ] || fail "stalled log: the launcher ended $took ms after the program"
        [ "$(cat "$work/stalled.status")" -eq 3 ] ||
            fail "stalled log: exit status $(cat "$work/stalled.status"), expected 3"
    fi
    kill "$holder" 2>/dev/null
    holder=''
    poll 40 nothing_left || fail "stalled log: left running: $(left_behind)"
    observed "log a pipe never read, 1,500 lines (90 KB)" \
        "exit $(cat "$work/stalled.status" 2>/dev/null), ended $took ms after the program, nothing left running"
}

signal_at_mktemp() {
    # A signal just as the temporary folder is made (mktemp sends it as it ends): the launcher ends
    # with the signal's status and leaves nothing in TMPDIR.
    cat >"$work/bin/mktemp" <<'MKTEMP'
#!/bin/sh
made=$(env PATH="$REAL_PATH" mktemp "$@") || exit 1
kill -"$SIGNAL_AT_MKTEMP" "$PPID"
printf '%s\n' "$made"
MKTEMP
    chmod +x "$work/bin/mktemp"
    seen=''
    for pair in TERM:143 HUP:129 INT:130; do
        desktop SIGNAL_AT_MKTEMP="${pair%:*}" REAL_PATH="$PATH" "$work/launcher" </dev/null >/dev/null 2>"$work/signal.err"
        status=$?
        seen="$seen${seen:+, }SIG${pair%:*} exit $status, $(find "$work/tmp" -mindepth 1 -maxdepth 1 | wc -l) left"
        [ "$status" -eq "${pair#*:}" ] || fail "SIG${pair%:*} at mktemp: exit status $status, expected ${pair#*:}"
        no_temporary_left || fail "SIG${pair%:*} at mktemp: left in TMPDIR: $(ls -A "$work/tmp")"
        rm -rf "${work:?}/tmp/"*
        [ ! -s "$work/signal.err" ] || fail "SIG${pair%:*} at mktemp: $(cat "$work/signal.err")"
    done
    poll 40 nothing_left || fail "left running: $(left_behind)"
    observed "SIGTERM, SIGHUP, SIGINT as its temporary folder is made" "$seen in TMPDIR"
}

observed() { echo "observed: launcher (desktop start, relaying the report) | $1 | $2"; }

case $case in
    unwritable_log | full_file_system | stalled_log | signal_at_mktemp) "$case" ;;
    *) echo "FAIL: unknown case $case" >&2; exit 1 ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "launcher relay ok"
