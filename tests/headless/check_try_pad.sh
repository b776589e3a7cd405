#!/bin/sh
# Plays demo/pad.txt once headless through the build tree's launcher, as docs/pads.md has you try a
# pad: one joystick, opened, and its six face and shoulder buttons pressed in turn must light
# bullseyes 0 to 5 in that order, as the file's comments and docs/pads.md's table say.
# Usage: check_try_pad.sh <build tree launcher> <virtual pad preload> <pad scenario>
set -u
launcher=$1 preload=$2 pattern=$3
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=scripts/pad-preload.sh
. "$(dirname "$0")/../../scripts/pad-preload.sh"
preload=$(pad_preload "$preload") || exit 1
make_scratch

play_once "$pattern" "$work/once.txt"

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VPAD_DELAY_MS=1 LD_PRELOAD="$preload" \
    VPAD_SCRIPT="$work/once.txt" timeout 60 "$launcher" 2>"$work/report"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(sed -n 1,2p "$work/report")" = "Joysticks:  1
Opened Joystick 0" ] || fail "the pad was not found and opened"
for button in 0 1 2 3 4 5; do
    printf 'STICK0] Joy Button %s down\nSTICK0] Joy Button %s up\n' "$button" "$button"
done >"$work/expected"
grep '^STICK' "$work/report" | cmp -s "$work/expected" - || fail "the buttons differ:
$(diff "$work/expected" "$work/report")"
verdict "trying a pad ok"
