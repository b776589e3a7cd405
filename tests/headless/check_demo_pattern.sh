#!/bin/sh
# Plays one round of the demo pattern headless through the build tree's
# launcher, from an unrelated folder, and checks the report it causes: pad A
# presses each of the six buttons, key 1 switches to pad B, which presses two,
# and key 0 switches back.
# Usage: check_demo_pattern.sh <build tree launcher> <virtual pad preload> <pattern>
set -u
launcher=$1 preload=$2 pattern=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# As scripts/demo.sh records it: the pattern once, then a quit.
period=$(awk '$1 == "loop" { print $2 }' "$pattern")
[ -n "$period" ] || { echo "FAIL: the pattern has no loop period" >&2; exit 1; }
{ grep -v '^loop ' "$pattern"; echo "at $period quit"; } >"$work/once.txt"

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
failures=0
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status" >&2; failures=1; }
if ! cmp -s "$work/expected" "$work/report"; then
    echo "FAIL: the report differs:" >&2
    diff "$work/expected" "$work/report" >&2
    failures=1
fi
[ "$failures" -eq 0 ] && echo "demo pattern ok"
[ "$failures" -eq 0 ]
