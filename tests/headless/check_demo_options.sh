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
check_bad back "$work/back.evemu:$(line_of "$work/back.evemu" '^E: 0.200237'): its time 0.200237 is before the one above it, 0.300412" \
    --replay back.evemu
check_bad bits "$work/bits.txt:$(line_of "$work/bits.txt" '^B: 01 zz'): not an evemu device description (libevemu: Invalid EV_BIT line. Parsed 1 numbers, expected 9: B: 01 zz)" \
    --pad bits.txt
check_bad missing "$work/none.txt: no such file" --replay none.txt
check_bad unknown "No pad is named nosuch; $source_dir/scripts/demo.sh --list lists them." --pad nosuch
demo usage --pad
[ "$(status_of usage)" -eq 64 ] || fail "--pad alone: status $(status_of usage)"
verdict "demo options ok"
