#!/bin/sh
# scripts/demo.sh's --list, --pad and --replay, headless, on the tree under test (it installs and
# builds nothing then): each control's name line must match the report's line for it, a user's
# own evemu-describe and evemu-record files must work as they are, and a bad file must give one
# line naming its line and fault, and a failure status.
# Usage: check_demo_options.sh <source tree> <build tree>
set -u
source_dir=$1 build_dir=$2
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch

# demo <name> <argument...>: runs the demo from the scratch folder, no display; $work/<name>.out,
# .err and .status hold what it wrote and its status.
demo() {
    _name=$1
    shift
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY PADWATCH_DEMO_BUILT="$build_dir" \
        timeout 120 bash "$source_dir/scripts/demo.sh" "$@") >"$work/$_name.out" 2>"$work/$_name.err"
    echo $? >"$work/$_name.status"
}
status_of() { cat "$work/$1.status"; }

# The buttons the name lines say each key is, and those the report's down lines name, in order.
named_buttons() { sed -n 's/^[^:]*: \(bullseye\|button\) \([0-9]*\),.*/\2/p' "$work/$1.out"; }
reported_buttons() { sed -n 's/^STICK0\] Joy Button \([0-9]*\) down$/\1/p' "$work/$1.err"; }
same_buttons() {  # <name>
    named_buttons "$1" >"$work/$1.named"
    reported_buttons "$1" >"$work/$1.reported"
    if [ ! -s "$work/$1.named" ] || ! cmp -s "$work/$1.named" "$work/$1.reported"; then
        fail "$1: the names and the report differ:
$(diff "$work/$1.named" "$work/$1.reported")"
    fi
}

# Every profile with a title, and only those.
demo list --list
[ "$(status_of list)" -eq 0 ] || fail "--list: status $(status_of list)"
titled=$(grep -l '^title=' "$source_dir"/tests/support/sandbox/pads/*.ini | wc -l)
[ "$(wc -l <"$work/list.out")" -eq "$titled" ] || fail "--list lists $(wc -l <"$work/list.out") pads, not $titled"
grep -qx 'dualshock4           DualShock 4, USB (hid-sony)' "$work/list.out" || fail "--list: no DualShock 4 line"
grep -q 'motion\|touchpad' "$work/list.out" && fail "--list lists a device that comes beside a pad"

# A kit pad: its labels, each key's bullseye as its report line shows, the stick's arrows.
demo ds4 --pad dualshock4
[ "$(status_of ds4)" -eq 0 ] || fail "--pad dualshock4: status $(status_of ds4): $(cat "$work/ds4.err")"
printf '%s\n' "Cross: bullseye 0, bottom" "Circle: bullseye 1, right" "Triangle: bullseye 2, left" \
    "Square: bullseye 3, top" "L1: bullseye 4, left shoulder" "R1: bullseye 5, right shoulder" >"$work/ds4.first"
head -n 6 "$work/ds4.out" | cmp -s "$work/ds4.first" - || fail "--pad dualshock4 names:
$(head -n 6 "$work/ds4.out")"
grep -qx 'left stick (ABS_X) at its maximum: right arrow' "$work/ds4.out" || fail "--pad dualshock4: no stick line"
grep -qx 'd-pad (ABS_HAT0Y) at its minimum: lights nothing (a hat)' "$work/ds4.out" ||
    fail "--pad dualshock4: the d-pad's line"
same_buttons ds4

# A user's own evemu-describe output, by a relative path of no pad's name: every control, by its code name.
cp "$source_dir/tests/kit/evemu-describe-xbox360.txt" "$work/mine"
demo own --pad mine
[ "$(status_of own)" -eq 0 ] || fail "--pad FILE: status $(status_of own): $(cat "$work/own.err")"
[ "$(head -n 1 "$work/own.out")" = "BTN_SOUTH: bullseye 0, bottom" ] || fail "--pad FILE: $(head -n 1 "$work/own.out")"
grep -q '^Name: ' "$work/own.err" || fail "--pad FILE: no pad opened"
same_buttons own

# A recording: its own description plugged in, A pressed and let go as recorded.
recording=$source_dir/tests/support/sandbox/recordings/xbox360-press-and-push.evemu
demo replay --replay "$recording"
[ "$(status_of replay)" -eq 0 ] || fail "--replay: status $(status_of replay): $(cat "$work/replay.err")"
printf '%s\n' "Replaying $recording: 7 reports over 0.91 s" "The recording is over." | cmp -s - "$work/replay.out" ||
    fail "--replay said: $(cat "$work/replay.out")"
grep '^STICK' "$work/replay.err" >"$work/replay.lines"
printf 'STICK0] Joy Button 0 down\nSTICK0] Joy Button 0 up\n' | cmp -s - "$work/replay.lines" ||
    fail "--replay: the report's button lines: $(cat "$work/replay.lines")"

# Bad files and names: one line, a failure status, nothing played.
sed 's/^E: 0\.500237 0003 0000 12034/E: 0.200237 0003 0000 12034/' "$recording" >"$work/back.evemu"
sed 's/^B: 01 00 00 00 00 00 00 db 7c/B: 01 zz/' "$source_dir/tests/kit/evemu-describe-xbox360.txt" >"$work/bits.txt"
line_of() { grep -n "$2" "$1" | cut -d: -f1; }
check_bad() {  # <name> <expected line> <argument...>
    _name=$1 _expected=$2
    shift 2
    demo "$_name" "$@"
    [ "$(status_of "$_name")" -ne 0 ] || fail "$*: status 0"
    [ "$(cat "$work/$_name.err")" = "$_expected" ] || fail "$*: said
$(cat "$work/$_name.err")
not
$_expected"
    [ ! -s "$work/$_name.out" ] || fail "$*: played: $(cat "$work/$_name.out")"
}
# What users bring, taken as it is: each file must tour or replay as the kit's own does, saying
# what it dropped. <name> <what it must say on stderr, or -> <argument...>
user=$source_dir/tests/headless/user-files
described=$source_dir/tests/kit/evemu-describe-xbox360.txt
{ echo '$ sudo evemu-describe /dev/input/event17'; cat "$described"; } >"$work/prompt.txt"
{ echo 'My pad, as evemu-describe shows it:'; echo; echo '```'; sed 's/^/    /' "$described"; echo '```'; } >"$work/fenced.md"
{ echo 'user@host:~$ evemu-record /dev/input/event5 >take.txt'; sed 's/^/\t/; s/$/\r/' "$recording"; } >"$work/take.txt"
grep '^E:' "$recording" >"$work/events.txt"
hostile=$(printf 'odd #name\nat 1 quit')
cp "$recording" "$work/$hostile"
cp "$recording" "$work/-lead.evemu"
check_taken() {  # <name> <tour|replay> <stderr line, or -> <argument...>
    _name=$1 _kind=$2 _said=$3
    shift 3
    demo "$_name" "$@"
    [ "$(status_of "$_name")" -eq 0 ] || fail "$*: status $(status_of "$_name"): $(grep -v '^STICK' "$work/$_name.err")"
    [ "$_said" = - ] || grep -qxF "$_said" "$work/$_name.err" || fail "$*: didn't say \"$_said\": $(head -n 5 "$work/$_name.err")"
    if [ "$_kind" = tour ]; then
        [ "$(head -n 1 "$work/$_name.out")" = "BTN_SOUTH: bullseye 0, bottom" ] || fail "$*: $(head -n 1 "$work/$_name.out")"
        same_buttons "$_name"
    else
        grep -q '^Replaying .*: 7 reports over 0.91 s$' "$work/$_name.out" || fail "$*: said $(cat "$work/$_name.out")"
        grep '^STICK0] Joy Button' "$work/$_name.err" >"$work/$_name.lines"
        printf 'STICK0] Joy Button 0 down\nSTICK0] Joy Button 0 up\n' | cmp -s - "$work/$_name.lines" ||
            fail "$*: the report's button lines: $(cat "$work/$_name.lines")"
    fi
}
check_taken prompt tour "$work/prompt.txt: dropped line 1, a shell prompt: \$ sudo evemu-describe /dev/input/event17" \
    --pad prompt.txt
check_taken fenced tour "$work/fenced.md: dropped line 1, outside the code fences" --pad fenced.md
grep -qxF "$work/fenced.md: took off the 4 blanks every line began with" "$work/fenced.err" || fail "fenced: no indentation line"
check_taken evtest tour "$user/xbox360-evtest.txt: read as evtest's output" --pad "$user/xbox360-evtest.txt"
check_taken evtest-replay replay - --replay "$user/xbox360-evtest.txt"
check_taken take replay "$work/take.txt: read its 151 CRLF line endings as plain ones" --replay take.txt
grep -qxF "$work/take.txt: took off the 1 blank every line began with" "$work/take.err" || fail "take.txt: no indentation line"
check_taken events replay - --replay events.txt --pad xbox360
check_taken events-described replay - --pad "$described" --replay events.txt
check_taken recording-as-pad tour - --pad "$recording"
# A key bitmap a line longer than libevemu reads it: the header's codes stand.
awk '/^B: 01/ && !done { print "B: 01 00 00 00 00 00 00 00 00"; done = 1 } { print }' "$described" >"$work/old13.txt"
check_taken old13 tour "$work/old13.txt: its B: lines give 11 keys from KEY_LANGUAGE and 8 axes, its header 11 keys from BTN_SOUTH and 8 axes: read at the header's codes (an older evemu laid its bitmaps out otherwise)" \
    --pad old13.txt
# A name a scenario line can't hold as it is plays that file, and only it.
check_taken hostile replay - --replay "$hostile"
grep -qxF "Replaying $work/odd ?name?at 1 quit: 7 reports over 0.91 s" "$work/hostile.out" || fail "hostile: $(cat "$work/hostile.out")"
check_taken lead replay - --replay -lead.evemu
check_taken lead-pad tour - --pad -lead.evemu

# No joystick, explained for the library and the way the run took, with status 3.
library_of() { grep -q '^SDL 1.2 library of this run: classic' "$work/$1.err" && echo classic || echo compat; }
check_no_joystick() {  # <name> <line it must say> <argument...>
    _name=$1 _said=$2
    shift 2
    demo "$_name" "$@"
    [ "$(status_of "$_name")" -eq 3 ] || fail "$*: status $(status_of "$_name"), not 3: $(tail -n 3 "$work/$_name.err")"
    grep -qxF "$_said" "$work/$_name.err" || fail "$*: didn't say \"$_said\": $(tail -n 4 "$work/$_name.err")"
    grep -qx 'SDL counted no joystick: the demo ends with status 3.' "$work/$_name.err" || fail "$*: no status line"
}
motion=$source_dir/tests/support/sandbox/pads/dualshock3-motion.evemu
demo probe --pad "$user/wiimote-evtest.txt"
if [ "$(library_of probe)" = classic ]; then
    check_no_joystick wiimote '"Nintendo Wii Remote" lacks ABS_X and ABS_Y.' --pad "$user/wiimote-evtest.txt"
    check_no_joystick motion '"Sony PLAYSTATION(R)3 Controller Motion Sensors" lacks any of BTN_TRIGGER, BTN_A (BTN_SOUTH) and BTN_1.' \
        --pad "$motion"
else
    # udev takes the Wiimote's BTN_A, BTN_B and BTN_MODE for a joystick's; SDL2 2.26's own scan
    # wants X and Y, where 2.32's (and sdl2-compat's) takes the buttons as udev does.
    [ "$(status_of probe)" -eq 0 ] || fail "--pad wiimote on SDL2's udev way: status $(status_of probe)"
    export SDL_JOYSTICK_DISABLE_UDEV=1
    demo probe-scan --pad "$user/wiimote-evtest.txt"
    if grep -q '^SDL 1.2 library of this run: sdl12-compat [0-9.]*, on SDL2 2\.2[0-9]\.' "$work/probe-scan.err"; then
        check_no_joystick wiimote-scan '"Nintendo Wii Remote" lacks ABS_X and ABS_Y.' --pad "$user/wiimote-evtest.txt"
    else
        [ "$(status_of probe-scan)" -eq 0 ] || fail "--pad wiimote on SDL2's own scan: status $(status_of probe-scan)"
    fi
    unset SDL_JOYSTICK_DISABLE_UDEV
    check_no_joystick motion 'udev takes "Sony PLAYSTATION(R)3 Controller Motion Sensors" for a motion sensor (ID_INPUT_ACCELEROMETER: INPUT_PROP_ACCELEROMETER).' \
        --pad "$motion"
fi

# A path always means that file, a word a kit pad; a word that is both is refused, naming both.
cp "$user/wiimote-evtest.txt" "$work/xbox360"
check_bad ambiguous "xbox360 names both one of the kit's pads and the file ./xbox360 here; give --pad ./xbox360 for the file, or run the demo from another folder for the kit's pad." \
    --pad xbox360
check_taken as-file tour - --pad ./mine
# Far larger than any description or recording: one line, before reading it.
truncate -s 256M "$work/huge.txt"
check_bad huge "$work/huge.txt: 268435456 bytes, far more than any description or recording; the demo reads files of up to 32 MiB" \
    --replay huge.txt
rm -f "$work/huge.txt"

check_bad back "$work/back.evemu:$(line_of "$work/back.evemu" '^E: 0.200237'): its time 0.200237 is before the one above it, 0.300412" \
    --replay back.evemu
check_bad bits "$work/bits.txt:$(line_of "$work/bits.txt" '^B: 01 zz'): not an evemu device description (libevemu: Invalid EV_BIT line. Parsed 1 numbers, expected 9: B: 01 zz)" \
    --pad bits.txt
check_bad missing "$work/none.txt: no such file" --replay none.txt
check_bad unknown "No pad is named nosuch; $source_dir/scripts/demo.sh --list lists them." --pad nosuch
demo usage --pad
[ "$(status_of usage)" -eq 64 ] || fail "--pad alone: status $(status_of usage)"
verdict "demo options ok"
