#!/bin/sh
# Runs the installed launcher from an unrelated folder with virtual pads and
# checks the report, the exit status, the program's environment and folder.
# Usage: check_launcher.sh <installed launcher> <virtual pad preload library> <version>
set -u
launcher=$1 preload=$2 version=$3
prefix=$(dirname "$(dirname "$launcher")")
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=scripts/pad-preload.sh
. "$(dirname "$0")/../../scripts/pad-preload.sh"
preload=$(pad_preload "$preload") || exit 1
make_scratch
mkdir "$work/elsewhere"

cat >"$work/one_pad.txt" <<'SCENARIO'
pad 2 6 0 0 Install Check Pad
at 5 button 0 3 1
at 10 button 0 3 0
SCENARIO
: >"$work/no_pad.txt"

opened_report='Joysticks:  1
Opened Joystick 0
Name: Install Check Pad
Number of Axes: 2
Number of Buttons: 6
Number of Balls: 0'
one_pad_report="$opened_report
STICK0] Joy Button 3 down
STICK0] Joy Button 3 up"

# run <case> <scenario> <last report line or "-"> [VAR=value...]: starts the
# launcher in the other folder, with no desktop (install.desktop_start checks what it
# shows on one); once the last line is written, records the program's
# environment, executable and folder, then asks it to quit.
run() {
    name=$1 scenario=$2 last=$3
    shift 3
    rm -f "$work/control"
    mkfifo "$work/control"
    # shellcheck disable=SC2086  # the words are split on purpose
    (cd "$work/elsewhere" && exec env -u DISPLAY -u WAYLAND_DISPLAY $program_env_unset SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        LD_PRELOAD="$preload" VPAD_SCRIPT="$work/$scenario" VPAD_CONTROL="$work/control" "$@" "$launcher") \
        >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
    if [ "$last" != "-" ]; then
        wait_for_line "$work/$name.err" "$last" "$pid" || fail "$name: never wrote \"$last\""
        { tr '\0' '\n' <"/proc/$pid/environ"; } >"$work/$name.env" 2>/dev/null
        { readlink "/proc/$pid/exe"; } >"$work/$name.exe" 2>/dev/null
        { readlink "/proc/$pid/cwd"; } >"$work/$name.cwd" 2>/dev/null
        echo quit >"$work/control" &
        writer=$!
    fi
    wait "$pid"
    status=$?
    [ "$last" = "-" ] || kill "$writer" 2>/dev/null
    return 0
}

expect_report() {  # <case> <status> <report> [lines to compare]
    [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2"
    [ "$(head -n "${4:-1000}" "$work/$1.err")" = "$3" ] || fail "$1: report differs:
$(cat "$work/$1.err")"
    [ ! -s "$work/$1.out" ] || fail "$1: wrote to standard output"
}

expect_env() {  # <case> VAR=value...
    name=$1
    shift
    for pair in "$@"; do
        grep -qxF "$pair" "$work/$name.env" || fail "$name: program's environment lacks $pair"
    done
}

run defaults one_pad.txt "STICK0] Joy Button 3 up"
expect_report defaults 0 "$one_pad_report"
# The SDL settings are the program's own now; the launcher adds none.
for name in $program_fills; do
    ! grep -q "^$name=" "$work/defaults.env" || fail "the launcher set $name"
done
[ "$(cat "$work/defaults.exe")" = "$prefix/libexec/padwatch/padwatch" ] ||
    fail "the launcher's process became $(cat "$work/defaults.exe"), not the installed program"
[ "$(cat "$work/defaults.cwd")" = "$prefix/share/padwatch" ] ||
    fail "the program ran in $(cat "$work/defaults.cwd"), not among its pictures"

# A value the user set reaches the program, even an empty one. (Without background
# events SDL may drop the presses, so only the description is compared.)
run user_values one_pad.txt "Number of Balls: 0" \
    SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=0 SDL_RENDER_DRIVER= SDL_FRAMEBUFFER_ACCELERATION=1 \
    SDL_LINUX_JOYSTICK_DEADZONES=0
expect_report user_values 0 "$opened_report" 6
expect_env user_values SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=0 SDL_RENDER_DRIVER= SDL_FRAMEBUFFER_ACCELERATION=1 \
    SDL_LINUX_JOYSTICK_DEADZONES=0

# The program's own exit status comes through.
run no_pad no_pad.txt -
expect_report no_pad 2 "No joysticks available."

# The command line: options answered without starting the program (which, asked for
# a window with no display, would write "Can't init SDL!"), anything else refused.
usage_line="Usage: padwatch [--help | --version]"
while IFS='#' read -r args want_status want_out want_err; do
    # shellcheck disable=SC2086  # the arguments are split on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$launcher" $args >"$work/cli.out" 2>"$work/cli.err"
    status=$?
    [ "$status" -eq "$want_status" ] || fail "padwatch $args: exit status $status, expected $want_status"
    [ "$(head -n1 "$work/cli.out")" = "$want_out" ] || fail "padwatch $args: standard output begins \"$(head -n1 "$work/cli.out")\""
    [ "$(cat "$work/cli.err")" = "$want_err" ] || fail "padwatch $args: standard error \"$(cat "$work/cli.err")\""
done <<CASES
--help#0#$usage_line#
-h#0#$usage_line#
--version#0#padwatch $version#
-V#0#padwatch $version#
--bogus#64##padwatch: unknown argument '--bogus'; see 'padwatch --help'
--help extra#64##padwatch: unknown argument 'extra'; see 'padwatch --help'
-V -h#64##padwatch: unknown argument '-h'; see 'padwatch --help'
CASES
[ "$(wc -l <"$work/cli.err")" -eq 1 ] || fail "a refused argument takes more than one line"

# An answer that can't be written is a failure, told once.
for option in --help --version; do
    for sink in full closed; do
        if [ "$sink" = full ]; then
            "$launcher" "$option" >/dev/full 2>"$work/sink.err"
        else
            "$launcher" "$option" >&- 2>"$work/sink.err"
        fi
        status=$?
        [ "$status" -ne 0 ] || fail "padwatch $option with standard output $sink: exit status 0"
        [ "$(cat "$work/sink.err")" = "padwatch: can't write to standard output" ] ||
            fail "padwatch $option with standard output $sink: standard error \"$(cat "$work/sink.err")\""
    done
done

# An odd argument is shown as given, with what could drive a terminal escaped (dash's echo
# would read \c, \n and \033 itself).
odd=$(printf 'a\\cb\\n\\033 \033[31m\r\a \303\251 \302\233 \342\204')
"$launcher" "$odd" >"$work/odd.out" 2>"$work/odd.err"
status=$?
[ "$status" -eq 64 ] || fail "odd argument: exit status $status"
want='padwatch: unknown argument '"'"'a\\cb\\n\\033 \x1b[31m\x0d\x07 é \xc2\x9b \xe2\x84'"'"'; see '"'"'padwatch --help'"'"
[ "$(cat "$work/odd.err")" = "$want" ] || fail "odd argument: standard error \"$(cat "$work/odd.err")\", expected \"$want\""

# A pictures folder that can't be entered: one line, status 1.
sed "s|^data_dir=.*|data_dir='$work/no such folder'|" "$launcher" >"$work/moved-launcher"
sh "$work/moved-launcher" >"$work/moved.out" 2>"$work/moved.err"
status=$?
[ "$status" -eq 1 ] || fail "missing pictures folder: exit status $status"
[ "$(cat "$work/moved.err")" = "padwatch: can't enter $work/no such folder" ] ||
    fail "missing pictures folder: standard error \"$(cat "$work/moved.err")\""

verdict "launcher ok"
