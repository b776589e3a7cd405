#!/bin/sh
# The program's own SDL render settings, seen from outside: started as it is, with
# no SDL variable set or with the user restating its software values, it must present
# its window without loading a GL stack; any other value the user set still wins (and
# shows that the check sees a GL stack).
# Usage: check_render_settings.sh <program> <pictures folder> <virtual pad preload library>
# Exit status 77: no Xvfb or xdotool.
set -u
program=$1 pictures=$2 preload=$3
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=scripts/pad-preload.sh
. "$(dirname "$0")/../../scripts/pad-preload.sh"
preload=$(pad_preload "$preload") || exit 1
make_scratch
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
    remove_scratch
}
trap cleanup EXIT

start_xvfb "$work" || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
echo "pad 2 6 0 0 Render Pad" >"$work/pad.txt"

# start <case> [VAR=value...]: the program in the background (pid), its errors in <case>.err.
start() {
    name=$1
    shift
    # shellcheck disable=SC2086  # the words are split on purpose
    (cd "$pictures" && exec env $program_env_unset DISPLAY="$display" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$preload" VPAD_SCRIPT="$work/pad.txt" VPAD_TRACE="$work/$name.trace" "$@" "$program") 2>"$work/$name.err" &
    pid=$!
}

window_shown() { DISPLAY="$display" xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; }
x_answers() { DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; }

# run <case> <GL stack expected: yes/no> [VAR=value...]
run() {
    name=$1 want=$2
    shift 2
    tries=1
    while :; do
        # The server answers a client of its own first: on a loaded two-core machine it may still
        # be busy with the last case's window.
        poll 600 x_answers || fail "$name: the X server did not answer for 30 s"
        start "$name" "$@"
        wait_for_line "$work/$name.err" "Number of Balls: 0" "$pid" 600 && break
        # Xvfb here now and then closes a new connection at once (more often on a loaded machine);
        # SDL then finds no x11.
        if ! grep -q "Can't init SDL!" "$work/$name.err" || [ "$tries" -ge 3 ]; then
            fail "$name: the program never opened its pad: $(cat "$work/$name.err")"
            break
        fi
        wait "$pid"
        # The preload's trace has SDL's own reason.
        echo "$name: X refused the program's connection (try $tries of 3: $(sed -n 's/^error [0-9]* //p' "$work/$name.trace" 2>/dev/null)); trying again"
        tries=$((tries + 1))
    done
    # The pad line comes before the window: the libraries are settled once the window is shown
    # (SDL loads GL while it makes the window). 30 s holds on a loaded two-core machine.
    poll 600 window_shown ||
        fail "$name: the program showed no window in 30 s: $(cat "$work/$name.err")"
    if grep -qE '/lib(GL|GLX|EGL)\.so' "/proc/$pid/maps" 2>/dev/null; then got=yes; else got=no; fi
    [ "$got" = "$want" ] || fail "$name: GL stack loaded: $got, expected $want"
    kill -TERM "$pid"
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "$name: exit status $status after SIGTERM"
}

run program_defaults no
run user_software no SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
run user_acceleration yes SDL_FRAMEBUFFER_ACCELERATION=1
run user_render_driver yes SDL_RENDER_DRIVER=opengl

verdict "render settings ok"
