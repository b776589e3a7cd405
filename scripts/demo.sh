#!/usr/bin/env bash
# shellcheck disable=SC2154  # the paths come from demo-paths.sh
# The monitor with two virtual pads playing demo/pattern.txt, for trying it
# without a pad. On a desktop it opens the real window; close it to stop.
# With no display it records one round of the pattern headless into
# docs/demo.png (an animated PNG, assembled by apngasm) and docs/demo-still.png.
# Either way it names the SDL 1.2 library the run loaded.
#
# With --pad NAME (a profile of --list) or --pad FILE (what evemu-describe prints for your own pad)
# it plugs that pad in instead and presses each labelled control in turn, naming on standard
# output what it lights; with --replay FILE it plugs in the pad an evemu-record recording
# describes and replays the recording as it was recorded (--replay FILE --pad NAME|FILE for a
# recording of events alone). Files are taken as users paste them (prompts, fences, evtest's
# output); the monitor plays a checked copy. With no display these run once, headless. Status 3:
# SDL counted the device as no joystick, and the demo said why. PADWATCH_DEMO_BUILT=<tree> uses a
# tree already built as it is (the checks do).
set -euo pipefail

usage() {
    echo "usage: $0 [--list | --pad NAME | --pad FILE | --replay FILE [--pad NAME | --pad FILE]]" >&2
    exit 64
}
kit_pads=$(dirname "$0")/../tests/support/sandbox/pads
# A path always means that file; a plain word a pad of --list, or a file here of no pad's name.
# The file's path is taken from where the script was started, before it moves to the source tree.
pad_or_file() {  # <word>: sets picked to the pad's name, or to the file's absolute path
    case $1 in
    */*) ;;
    *) if [ -f "$kit_pads/$1.evemu" ] && [ "${1#*[!a-z0-9-]}" = "$1" ]; then
           if [ -e "$1" ]; then
               echo "$1 names both one of the kit's pads and the file ./$1 here; give --pad ./$1 for the file," \
                   "or run the demo from another folder for the kit's pad." >&2
               exit 1
           fi
           picked=$1
           return
       fi
       [ -e "$1" ] || case $1 in
           *.*) ;;
           *) echo "No pad is named $1; $0 --list lists them." >&2; exit 1 ;;
           esac ;;
    esac
    file_path "$1"
}
file_path() { case $1 in /*) picked=$1 ;; *) picked=$PWD/$1 ;; esac; }
mode=pattern
chosen=
described=
case $#:${1:-} in
0:) ;;
1:--list) mode=list ;;
2:--pad) mode=pad; pad_or_file "$2"; chosen=$picked ;;
2:--replay) mode=replay; file_path "$2"; chosen=$picked ;;
4:--replay | 4:--pad)
    # A recording of events only, with the description of the pad they come from.
    case $1:$3 in
    --replay:--pad) file_path "$2"; chosen=$picked; pad_or_file "$4" ;;
    --pad:--replay) file_path "$4"; chosen=$picked; pad_or_file "$2" ;;
    *) usage ;;
    esac
    mode=replay described=$picked ;;
*) usage ;;
esac

cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-demo}
pattern=$PWD/demo/pattern.txt
pads=$PWD/tests/support/sandbox/pads

if [ -n "${PADWATCH_DEMO_BUILT:-}" ]; then
    build_dir=$PADWATCH_DEMO_BUILT
else
DEPS_LOG=$build_dir/install-deps.log scripts/install-deps.sh --demo
# The virtual pads come from the tests' preload library, built without the tests.
# The build's output goes to its log, whose end shows when it fails.
mkdir -p "$build_dir"
{ cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=OFF -DPADWATCH_DEMO=ON &&
    cmake --build "$build_dir" --target padwatch vpad_preload vpad_tour; } >"$build_dir/build.log" 2>&1 ||
  { echo "The build failed; the end of $build_dir/build.log:" >&2; tail -n 30 "$build_dir/build.log" >&2; exit 1; }
fi
# Sets padwatch_launch, padwatch_preload and padwatch_tour.
# shellcheck source=/dev/null
. "$build_dir/demo-paths.sh"
# shellcheck source=scripts/pad-preload.sh
. scripts/pad-preload.sh
preload=$(pad_preload "$padwatch_preload")${LD_PRELOAD:+:$LD_PRELOAD}

if [ "$mode" = list ]; then
    exec "$padwatch_tour" list "$pads"
fi
if [ "$mode" != pattern ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # The scenario names files in here as they are.
    case $work in *[!A-Za-z0-9/._-]*)
        echo "The scratch folder $work has characters a scenario can't hold; set TMPDIR to a plain folder." >&2
        exit 1 ;;
    esac
    mkdir "$work/pads"
    if [ "$mode" = pad ] && [ "${chosen#/}" = "$chosen" ]; then
        description=$pads/$chosen.evemu stem=$chosen
    else
        # The user's file, cleaned into a profile of a folder of its own; it alone is played.
        [ -e "$chosen" ] || { echo "$chosen: no such file" >&2; exit 1; }
        case $described in
        '') ;;
        /*) ;;
        *) described=$pads/$described.evemu ;;
        esac
        "$padwatch_tour" take "$mode" "$chosen" "$work/pads/own.evemu" ${described:+"$described"} || exit 1
        # A key file beside a .evemu names its controls.
        case $chosen in
        *.evemu) [ ! -f "${chosen%.evemu}.ini" ] || cp -- "${chosen%.evemu}.ini" "$work/pads/own.ini" ;;
        esac
        export VPAD_PADS=$work/pads
        description=$work/pads/own.evemu stem=own
    fi
    how=once
    [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || how=loop
    # Checks the file: a bad one gives one line naming its line and fault.
    shown=
    [ "$mode" = pad ] || shown=$chosen
    "$padwatch_tour" "$mode" "$description" "$stem" "$how" ${shown:+"$shown"} >"$work/tour.txt" || exit 1
    if [ "$how" = loop ]; then
        echo "Close the window to stop." >&2
    else
        echo "No display: playing it once headless." >&2
        export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
        # A tour needs no real time; a recording does.
        [ "$mode" = replay ] || export VPAD_DELAY_MS=1
    fi
    # Each step's name reaches the status file as the step begins; tail shows it until the end.
    # The report goes through a file too, read once the monitor ends.
    : >"$work/said"
    : >"$work/report"
    status=0
    scripts/which-sdl.sh env LD_PRELOAD="$preload" VPAD_SCRIPT="$work/tour.txt" VPAD_STATUS="$work/said" \
        "$padwatch_launch" 2>>"$work/report" &
    monitor=$!
    tail -n +1 -f --pid="$monitor" "$work/report" >&2 &
    reporter=$!
    tail -n +1 -f --pid="$monitor" "$work/said"
    wait "$monitor" || status=$?
    wait "$reporter" || true
    [ "$status" -ne 0 ] || exit 0
    if grep -qx 'No joysticks available.' "$work/report"; then
        library=sdl2-udev
        grep -q '^SDL 1.2 library of this run: classic' "$work/report" && library=classic
        [ "$library" = classic ] || [ "${SDL_JOYSTICK_DISABLE_UDEV:-0}" = 0 ] || library=sdl2-scan
        "$padwatch_tour" why "$description" "$library" >&2
        exit 3
    fi
    echo "The monitor ended with status $status." >&2
    exit 1
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Two virtual pads play a looping pattern; close the window to stop." >&2
    exec scripts/which-sdl.sh env LD_PRELOAD="$preload" VPAD_SCRIPT="$pattern" "$padwatch_launch"
fi

# No display: record one round of the pattern headless, a snap of every frame.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pattern once, a snap at each frame (it shows the frame drawn next), then a quit.
period=$(awk '$1 == "loop" { print $2 }' "$pattern")
{
    grep -v '^loop ' "$pattern"
    for frame in $(seq 0 $((period - 1))); do
        printf 'at %d snap %s/snap-%04d.png\n' "$frame" "$work" "$frame"
    done
    echo "at $period quit"
} >"$work/once.txt"

echo "No display: recording the demo headless." >&2
status=0
scripts/which-sdl.sh env LD_PRELOAD="$preload" VPAD_SCRIPT="$work/once.txt" VPAD_DELAY_MS=1 \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$padwatch_launch" 2>"$work/report.txt" || status=$?
cat "$work/report.txt" >&2
[ "$status" -eq 0 ] || { echo "The monitor ended with status $status." >&2; exit 1; }
snaps=("$work"/snap-*.png)
[ "${#snaps[@]}" -eq "$period" ] || { echo "Only ${#snaps[@]} of $period frames were snapped." >&2; exit 1; }

# A run of equal snaps becomes one frame shown as long; the monitor draws a frame every 10 ms.
mkdir "$work/apng"
kept=0
previous=
for snap in "${snaps[@]}"; do
    if [ -n "$previous" ] && cmp -s "$snap" "$previous"; then
        length=$((length + 1))
    else
        kept=$((kept + 1))
        cp "$snap" "$work/apng/frame-$(printf %04d "$kept").png"
        length=1
    fi
    echo "delay=$length/100" >"$work/apng/frame-$(printf %04d "$kept").txt"
    previous=$snap
done

mkdir -p docs
apngasm docs/demo.png "$work"/apng/frame-*.png >"$work/apngasm.log" || { cat "$work/apngasm.log" >&2; exit 1; }
# Pad B pushed down-right, buttons 1 and 4 held.
cp "$work/snap-0590.png" docs/demo-still.png
echo "Wrote docs/demo.png ($kept frames from $period) and docs/demo-still.png." >&2
