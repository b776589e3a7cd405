#!/bin/sh
# Starts the installed launcher as a desktop menu does (no terminal) and from a
# terminal (a pty, through script), on an Xvfb with a session bus and the dunst
# notification server, and checks what the user is shown: the last report line
# of a failure in a notification, or in xmessage's window where no server
# answers; nothing on success, when asked to end, or from a terminal, where the
# launcher still becomes the program.
# Usage: check_desktop_start.sh <installed launcher> <virtual pad preload library> [classic SDL folder]
set -u
launcher=$1 preload=$2 classic_dir=${3:-}
prefix=$(dirname "$(dirname "$launcher")")
program=$prefix/libexec/padwatch/padwatch
for tool in Xvfb dbus-daemon dbus-launch dbus-monitor dbus-send dunst notify-send xmessage xprop xdotool script perl; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh --test installs it)" >&2; exit 1; }
done

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
# shellcheck source=scripts/pad-preload.sh
. "$(dirname "$0")/../../scripts/pad-preload.sh"
preload=$(pad_preload "$preload") || exit 1
make_scratch
xvfb_pid='' bus_pid='' monitor_pid='' dunst_pid='' silent_pid=''
cleanup() {
    command -v end_left_behind >/dev/null && end_left_behind
    for pid in $silent_pid $dunst_pid $monitor_pid $bus_pid $xvfb_pid; do kill "$pid" 2>/dev/null; done
    remove_scratch
}
trap cleanup EXIT

start_xvfb "$work" || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY="$display"  # set by start_xvfb
unset WAYLAND_DISPLAY

# A session bus of our own, its Notify calls recorded, and a notification server on it.
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
bus_pid=$!
poll 100 grep -qs . "$work/bus" || { echo "FAIL: no session bus: $(cat "$work/bus.log")" >&2; exit 1; }
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
dbus-monitor "interface='org.freedesktop.Notifications',member='Notify'" >"$work/notify.log" 2>&1 &
monitor_pid=$!
dunst >"$work/dunst.log" 2>&1 &
dunst_pid=$!
server_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "boolean true"
}
poll 200 server_up || { echo "FAIL: dunst did not take the notification bus name: $(cat "$work/dunst.log")" >&2; exit 1; }
poll 100 grep -qs "became a monitor\|NameAcquired" "$work/notify.log"

# Sender, summary and body of each Notify call, as "sender|summary|body".
notifications() {
    awk '/member=Notify/ { n = 0; on = 1; next }
         on { n++; sub(/^ *string "/, ""); sub(/"$/, "")
              if (n == 1) sender = $0
              if (n == 4) summary = $0
              if (n == 5) { print sender "|" summary "|" $0; on = 0 } }' "$work/notify.log"
}
notified() { [ "$(notifications | wc -l)" -ge 1 ]; }

cat >"$work/pad.txt" <<'SCENARIO'
pad 2 6 0 0 Desktop Check Pad
SCENARIO
: >"$work/no_pad.txt"
mkdir "$work/empty"

# menu <case> <scenario> [env arguments...]: the launcher with no terminal (standard input from
# /dev/null, output and error into files), in the background; sets pid.
menu() {
    name=$1 scenario=$2
    shift 2
    rm -f "$work/control"
    mkfifo "$work/control"
    env "$@" SDL_AUDIODRIVER=dummy LD_PRELOAD="$preload" VPAD_SCRIPT="$work/$scenario" VPAD_CONTROL="$work/control" \
        "$launcher" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    pid=$!
}

# ends <case> <status> <report>: waits for the launcher and checks its status and report.
ends() {
    wait "$pid"
    status=$?
    [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2"
    [ "$(cat "$work/$1.err")" = "$3" ] || fail "$1: report differs:
$(cat "$work/$1.err")"
}

# (A terminal ends its lines with a carriage return.)
described() { grep -qE "^Number of Balls: 0.?$" "$1" 2>/dev/null; }
# Has the pad's program quit; the writer gives up after a while if no program reads.
quit() { timeout 10 sh -c 'echo quit >"$1"' sh "$work/control" </dev/null >/dev/null 2>&1 & }
pad_report='Joysticks:  1
Opened Joystick 0
Name: Desktop Check Pad
Number of Axes: 2
Number of Buttons: 6
Number of Balls: 0'

# A success tells nothing: the launcher, asked to end, has the program end and returns its status.
menu asked_to_end pad.txt SDL_VIDEODRIVER=dummy
poll 200 described "$work/asked_to_end.err" || fail "asked_to_end: the pad was never described"
child=$(pgrep -P "$pid" -x padwatch)
[ -n "$child" ] || fail "asked_to_end: no program under the launcher"
kill -TERM "$pid"
ends asked_to_end 0 "$pad_report"
[ -z "$child" ] || ! kill -0 "$child" 2>/dev/null || fail "asked_to_end: the program outlived the launcher"

# With neither tool on PATH the launcher becomes the program, as before.
menu no_tool pad.txt SDL_VIDEODRIVER=dummy PATH="$work/empty"
poll 200 described "$work/no_tool.err" || fail "no_tool: the pad was never described"
[ "$(readlink "/proc/$pid/exe")" = "$program" ] || fail "no_tool: the launcher did not become the program"
quit
ends no_tool 0 "$pad_report"

# terminal <case> <command>: the command on a pty of its own (script), the launcher as $launcher.
# (A root without /dev/pts mounted has no pty to give: those cases are skipped there, and said.)
terminal() {
    launcher=$launcher preload=$preload VPAD_CONTROL="$work/control" SDL_AUDIODRIVER=dummy \
        script -qefc "$2" "$work/$1.typescript" </dev/null >/dev/null 2>&1 &
    pid=$!
}
# From a terminal nothing changes: no notification, and the launcher becomes the program.
have_pty=yes
script -qec true /dev/null </dev/null >/dev/null 2>&1 || have_pty=''
if [ -n "$have_pty" ]; then
    terminal terminal_no_pad "exec env LD_PRELOAD=\"\$preload\" VPAD_SCRIPT='$work/no_pad.txt' SDL_VIDEODRIVER=x11 \"\$launcher\""
    wait "$pid"
    status=$?
    [ "$status" -eq 2 ] || fail "terminal_no_pad: exit status $status, expected 2"
    grep -q "No joysticks available." "$work/terminal_no_pad.typescript" ||
        fail "terminal_no_pad: the terminal did not show the report: $(cat "$work/terminal_no_pad.typescript")"
    rm -f "$work/control"
    mkfifo "$work/control"
    terminal terminal_exec "echo \$\$ >'$work/terminal.pid'; exec env LD_PRELOAD=\"\$preload\" VPAD_SCRIPT='$work/pad.txt' SDL_VIDEODRIVER=dummy \"\$launcher\""
    poll 200 described "$work/terminal_exec.typescript" || fail "terminal_exec: the pad was never described"
    [ "$(readlink "/proc/$(cat "$work/terminal.pid")/exe")" = "$program" ] ||
        fail "terminal_exec: from a terminal the launcher did not become the program"
    quit
    wait "$pid" || fail "terminal_exec: exit status $?, expected 0"
fi

# No pad, from the menu: the window flashes up, and the notification says why. (Xvfb refuses
# about one connection in 200: SDL then can't start, and the case is tried once more.)
for attempt in 1 2; do
    menu menu_no_pad no_pad.txt SDL_VIDEODRIVER=x11
    wait "$pid"
    status=$?
    if [ "$status" -ne 255 ] || [ "$attempt" -eq 2 ]; then break; fi
    echo "NOTE: menu_no_pad: SDL did not start ($(cat "$work/menu_no_pad.err")); trying once more" >&2
    poll 100 notified && : >"$work/notify.log"
done
[ "$status" -eq 2 ] || fail "menu_no_pad: exit status $status, expected 2"
[ "$(cat "$work/menu_no_pad.err")" = "No joysticks available." ] ||
    fail "menu_no_pad: report differs: $(cat "$work/menu_no_pad.err")"
poll 200 notified
# Every case before sent its notification earlier, if any: this must be the only one.
[ "$(notifications)" = "padwatch|padwatch stopped|No joysticks available." ] ||
    fail "expected one notification \"padwatch|padwatch stopped|No joysticks available.\", got: $(notifications)"
poll 100 xdotool search --onlyvisible --class Dunst >/dev/null || fail "menu_no_pad: dunst showed no window"

# Where no notification server answers, xmessage shows the line.
menu no_server no_pad.txt SDL_VIDEODRIVER=dummy DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
ends no_server 2 "No joysticks available."
if poll 200 xdotool search --onlyvisible --class Xmessage >"$work/xmessage.win"; then
    window=$(head -n1 "$work/xmessage.win")
    xprop -id "$window" WM_COMMAND | grep -qF '"padwatch stopped: No joysticks available."' ||
        fail "no_server: xmessage shows $(xprop -id "$window" WM_COMMAND)"
    xdotool windowkill "$window"
else
    fail "no_server: no xmessage window"
fi

# The launcher around a stand-in program that writes the line it is given and fails.
cat >"$work/stand-in" <<'STANDIN'
#!/bin/sh
printf '%s\n' "$STAND_IN_LINE" >&2
exit 1
STANDIN
chmod +x "$work/stand-in"
sed "s|^program=.*|program='$work/stand-in'|" "$launcher" >"$work/stand-in-launcher"
# told <line> [env arguments...]: the stand-in's launcher started from the menu, which must end with
# status 1; the stand-in and what it starts carry PADWATCH_CHECK_RUN (see left_behind).
told() {
    line=$1
    shift
    env "$@" STAND_IN_LINE="$line" PADWATCH_CHECK_RUN="$work" sh "$work/stand-in-launcher" \
        </dev/null >"$work/told.out" 2>"$work/told.err"
    status=$?
    [ "$status" -eq 1 ] || fail "told \"$line\": exit status $status, expected 1"
}
# Ends what left_behind lists (this check started it all).
end_left_behind() {
    left_behind | while read -r left _; do kill -KILL "$left" 2>/dev/null; done
}
# xmessage_shows <case> <text> [tries]: one xmessage window shows "padwatch stopped: <text>" and
# fits the 640-pixel screen; then every xmessage window is closed.
xmessage_shows() {
    if ! poll "${3:-200}" xdotool search --onlyvisible --class Xmessage >"$work/xmessage.win"; then
        fail "$1: no xmessage window"
        return
    fi
    [ "$(wc -l <"$work/xmessage.win")" -eq 1 ] || fail "$1: $(wc -l <"$work/xmessage.win") xmessage windows"
    window=$(head -n1 "$work/xmessage.win")
    xprop -id "$window" WM_COMMAND | grep -qF "\"padwatch stopped: $2\"" ||
        fail "$1: xmessage shows $(xprop -id "$window" WM_COMMAND)"
    width=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-9999}" -le 640 ] || fail "$1: the xmessage window is ${width:-?} pixels wide, wider than the screen"
    while read -r window; do xdotool windowkill "$window"; done <"$work/xmessage.win"
    poll 100 sh -c '! xdotool search --onlyvisible --class Xmessage >/dev/null'
}

# The last line goes into the notification as its text: never as options of notify-send, its
# markup characters written as entities, cut to 100 characters.
x300=$(printf '%0300d' 0 | tr 0 x)
x97=$(printf '%097d' 0 | tr 0 x)
e101=$(printf '%0101d' 0 | sed 's/0/é/g')
e97=$(printf '%097d' 0 | sed 's/0/é/g')
more_notified() { [ "$(notifications | wc -l)" -gt "$before" ]; }
while IFS='#' read -r line body; do
    before=$(notifications | wc -l)
    told "$line"
    poll 200 more_notified
    got=$(notifications | sed -n "$((before + 1))p")
    [ "$got" = "padwatch|padwatch stopped|$body" ] ||
        fail "last line \"$line\": expected the notification \"padwatch|padwatch stopped|$body\", got \"$got\""
done <<CASES
--version#--version
-?#-?
--app-name=evil#--app-name=evil
<b>bold</b> & co#&lt;b&gt;bold&lt;/b&gt; &amp; co
$x300#$x97...
$e101#$e97...
CASES
# Xlib ends a run whose display went away with two lines, the second indented: the first says why.
xio="XIO: fatal IO error 11 (Resource temporarily unavailable) on X server :1"
before=$(notifications | wc -l)
told "$(printf '%s\n%s' "$xio" "      after 150 requests (150 known processed) with 0 events remaining.")"
poll 200 more_notified
got=$(notifications | sed -n "$((before + 1))p")
[ "$got" = "padwatch|padwatch stopped|$xio" ] ||
    fail "Xlib's two lines: expected the notification \"padwatch|padwatch stopped|$xio\", got \"$got\""
# (Where notify-send failed, xmessage showed the line instead: that was a failure above already.)
if xdotool search --class Xmessage >"$work/xmessage.win"; then
    while read -r window; do xdotool windowkill "$window"; done <"$work/xmessage.win"
fi

# xmessage shows the text as it is, cut the same way.
told "<b>$x300" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
xmessage_shows xmessage_cut "<b>$(printf '%094d' 0 | tr 0 x)..."

# A bus that takes the call and never answers: notify-send is given up after a few seconds,
# xmessage shows the line, and nothing is left running.
rm -f "$work/silent-bus.ready"
perl -MIO::Socket::UNIX -e '
    my $bus = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 8) or die "$!\n";
    open(my $ready, ">", $ARGV[1]) or die "$!\n";
    close $ready;
    my @held;
    while (my $caller = $bus->accept) { push @held, $caller }' "$work/silent-bus" "$work/silent-bus.ready" &
silent_pid=$!
poll 100 test -e "$work/silent-bus.ready" || fail "silent_bus: the listener did not start"
told "Silent bus line" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent-bus"
xmessage_shows silent_bus "Silent bus line" 400
poll 40 nothing_left || fail "silent_bus: left running: $(left_behind)"
end_left_behind
kill "$silent_pid" 2>/dev/null

# No session bus at all (none named, none in XDG_RUNTIME_DIR): neither the program nor the
# launcher may have D-Bus start one that outlives the run, and the start is as quick as ever,
# even for a user without a home. On each SDL 1.2 library given.
told "No bus line" -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR
xmessage_shows no_bus_told "No bus line"
poll 40 nothing_left || fail "no_bus_told: left running: $(left_behind)"
end_left_behind
for library in compat ${classic_dir:+classic}; do
    for home in "$HOME" "$work/no-home"; do
        name="no_bus_${library}_$([ "$home" = "$HOME" ] && echo home || echo homeless)"
        libs='' sdl=libSDL2-2.0.so
        [ "$library" = classic ] && libs="LD_LIBRARY_PATH=$classic_dir/lib" sdl="$(realpath "$classic_dir")/.*/libSDL-1.2.so"
        for attempt in 1 2; do
            started=$(date +%s%N)
            # (Under the sanitizers the x11 stack's own leaks are not the program's, as in the scenario runs.)
            # shellcheck disable=SC2086  # the words are split on purpose
            menu "$name" pad.txt -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR PADWATCH_CHECK_RUN="$work" \
                HOME="$home" SDL_VIDEODRIVER=x11 ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 $libs
            poll 200 described "$work/$name.err" && break
            # (Xvfb refuses a connection now and then: SDL can't start, and the case is tried once more.)
            wait "$pid"
            status=$?
            if [ "$status" -ne 255 ] || [ "$attempt" -eq 2 ]; then break; fi
            echo "NOTE: $name: SDL did not start ($(cat "$work/$name.err")); trying once more" >&2
            poll 100 xdotool search --onlyvisible --class Xmessage >"$work/xmessage.win" &&
                while read -r window; do xdotool windowkill "$window"; done <"$work/xmessage.win"
            poll 40 nothing_left
        done
        if described "$work/$name.err"; then
            took=$((($(date +%s%N) - started) / 1000000))
            # (A start held up looking for a bus loses seconds; 5 s leaves a loaded machine room.)
            [ "$took" -lt 5000 ] || fail "$name: the pad was described after $took ms"
            child=''
            for under in $(pgrep -P "$pid"); do
                [ "$(readlink "/proc/$under/exe")" = "$program" ] && child=$under
            done
            grep -q "$sdl" "/proc/${child:-0}/maps" 2>/dev/null || fail "$name: the program has not loaded $sdl"
        else
            fail "$name: the pad was never described"
        fi
        quit
        wait "$pid" || fail "$name: exit status $?, expected 0"
        poll 40 nothing_left || fail "$name: left running: $(left_behind)"
        end_left_behind
    done
done

[ "$failures" -eq 0 ] || exit 1
[ -n "$have_pty" ] || { echo "SKIP: no pseudo-terminal here for the terminal cases (is /dev/pts mounted?)"; exit 77; }
echo "desktop start ok"
