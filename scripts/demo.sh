#!/usr/bin/env bash
# shellcheck disable=SC2154  # the paths come from demo-paths.sh
# The monitor with two virtual pads playing demo/pattern.txt, for trying it
# without a pad. On a desktop it opens the real window; close it to stop.
# With no display it records one round of the pattern under Xvfb into
# docs/demo.png (an animated PNG) and docs/demo-still.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
pattern=$PWD/demo/pattern.txt

scripts/install-deps.sh --test
# The virtual pads come from the tests' preload library, so tests stay on.
cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$build_dir" --target padwatch vpad_preload padwatch_make_apng >/dev/null
# Sets padwatch_launch, padwatch_preload and padwatch_make_apng.
# shellcheck source=/dev/null
. "$build_dir/demo-paths.sh"
preload=$padwatch_preload${LD_PRELOAD:+:$LD_PRELOAD}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Two virtual pads play a looping pattern; close the window to stop." >&2
    LD_PRELOAD=$preload VPAD_SCRIPT=$pattern exec "$padwatch_launch"
fi

# No display: record one round of the pattern.
work=$(mktemp -d)
xvfb_pid=
monitor_pid=
cleanup() {
    [ -z "$monitor_pid" ] || kill "$monitor_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The same pattern played once, ending with a quit.
period=$(awk '$1 == "loop" { print $2 }' "$pattern")
{ grep -v '^loop ' "$pattern"; echo "at $period quit"; } >"$work/once.txt"

# A screen the size of the window, on a free display number.
Xvfb -displayfd 3 -screen 0 293x196x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    grep -q . "$work/display" 2>/dev/null && break
    sleep 0.05
done
grep -q . "$work/display" || { echo "Xvfb didn't start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

echo "No display: recording the demo under Xvfb ($DISPLAY)." >&2
LD_PRELOAD=$preload VPAD_SCRIPT=$work/once.txt SDL_VIDEODRIVER=x11 "$padwatch_launch" 2>"$work/report.txt" &
monitor_pid=$!
window=
for _ in $(seq 200); do  # xdotool's own --sync waits in half seconds
    window=$(xdotool search --onlyvisible --pid "$monitor_pid" 2>/dev/null | head -n1) || true
    [ -z "$window" ] || break
    sleep 0.02
done
[ -n "$window" ] || { echo "The monitor's window never appeared:" >&2; cat "$work/report.txt" >&2; exit 1; }

# Dump the window about twenty times a second until the monitor quits.
frame=0
while kill -0 "$monitor_pid" 2>/dev/null; do
    now=$(date +%s%3N)
    xwd -silent -id "$window" -out "$work/frame-$frame.xwd" 2>/dev/null || break
    echo "$now $work/frame-$frame.xwd" >>"$work/frames.txt"
    frame=$((frame + 1))
    sleep 0.04
done
echo "$(date +%s%3N) end" >>"$work/frames.txt"
status=0
wait "$monitor_pid" || status=$?
monitor_pid=
cat "$work/report.txt" >&2
[ "$status" -eq 0 ] || { echo "The monitor ended with status $status." >&2; exit 1; }

mkdir -p docs
"$padwatch_make_apng" "$work/frames.txt" docs/demo.png docs/demo-still.png
echo "Wrote docs/demo.png (animated) and docs/demo-still.png." >&2
