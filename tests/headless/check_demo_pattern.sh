#!/bin/sh
# Plays one round of the demo pattern headless through the build tree's
# launcher, from an unrelated folder, and checks the report it causes: pad A
# presses each of the six buttons, key 1 switches to pad B, which presses two,
# and key 0 switches back.
# Usage: check_demo_pattern.sh <build tree launcher> <virtual pad preload> <pattern>
set -u
launcher=$1 preload=$2 pattern=$3
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=scripts/pad-preload.sh
. "$(dirname "$0")/../../scripts/pad-preload.sh"
preload=$(pad_preload "$preload") || exit 1
make_scratch

# As scripts/demo.sh records it: the pattern once, then a quit.
play_once "$pattern" "$work/once.txt"

describe() {  # <index> <name>
    printf 'Opened Joystick %s\nName: %s\nNumber of Axes: 2\nNumber of Buttons: 6\nNumber of Balls: 0\n' "$1" "$2"
}
{
    echo "Joysticks:  2"
    describe 0 "Demo Pad A"
    for button in 0 1 2 3 4 5; do
        printf 'STICK0] Joy Button %s down\nSTICK0] Joy Button %s up\n' "$button" "$button"
    done
    describe 1 "Demo Pad B"
    printf 'STICK1] Joy Button 1 down\nSTICK1] Joy Button 4 down\nSTICK1] Joy Button 1 up\nSTICK1] Joy Button 4 up\n'
    describe 0 "Demo Pad A"
} >"$work/expected"

mkdir "$work/elsewhere"
(cd "$work/elsewhere" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VPAD_DELAY_MS=1 LD_PRELOAD="$preload" \
    VPAD_SCRIPT="$work/once.txt" exec timeout 60 "$launcher") 2>"$work/report"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
cmp -s "$work/expected" "$work/report" || fail "the report differs:
$(diff "$work/expected" "$work/report")"
verdict "demo pattern ok"
