#!/bin/sh
# Runs scripts/run.sh as a newcomer does, building into a scratch folder, and
# checks what it ends with: the program's report, its exit status, and the
# script's one line pointing to the demo after a run that found no pad.
# Usage: check_run_script.sh <source dir> <scratch build dir>
set -u
source_dir=$1 build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

pointer="No pad at hand? scripts/demo.sh runs the monitor with two virtual pads."

# (No pad here means none on the machine: the program finds none with no preload.)
# case | status | standard error, lines joined by "/" | environment
while IFS='|' read -r name want report vars; do
    # shellcheck disable=SC2086  # the variables are split on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY BUILD_DIR="$build_dir" SDL_AUDIODRIVER=dummy $vars \
        "$source_dir/scripts/run.sh" </dev/null >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
    [ "$(tr '\n' / <"$work/$name.err")" = "$report/" ] || fail "$name: standard error differs:
$(cat "$work/$name.err")"
done <<CASES
no_pad|2|No joysticks available./$pointer|SDL_VIDEODRIVER=dummy
no_sdl|255|Can't init SDL!|SDL_VIDEODRIVER=no-such-driver
CASES

[ "$failures" -eq 0 ] && echo "run script ok"
[ "$failures" -eq 0 ]
