#!/usr/bin/env bash
# shellcheck disable=SC2154  # the paths come from demo-paths.sh
# The monitor with two virtual pads playing demo/pattern.txt, for trying it
# without a pad. On a desktop it opens the real window; close it to stop.
# With no display it records one round of the pattern headless into
# docs/demo.png (an animated PNG, assembled by apngasm) and docs/demo-still.png.
# Either way it names the SDL 1.2 library the run loaded.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-demo}
pattern=$PWD/demo/pattern.txt

DEPS_LOG=$build_dir/install-deps.log scripts/install-deps.sh --demo
# The virtual pads come from the tests' preload library, built without the tests.
# The build's output goes to its log, whose end shows when it fails.
mkdir -p "$build_dir"
{ cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=OFF -DPADWATCH_DEMO=ON &&
    cmake --build "$build_dir" --target padwatch vpad_preload; } >"$build_dir/build.log" 2>&1 ||
  { echo "The build failed; the end of $build_dir/build.log:" >&2; tail -n 30 "$build_dir/build.log" >&2; exit 1; }
# Sets padwatch_launch and padwatch_preload.
# shellcheck source=/dev/null
. "$build_dir/demo-paths.sh"
# shellcheck source=scripts/pad-preload.sh
. scripts/pad-preload.sh
preload=$(pad_preload "$padwatch_preload")${LD_PRELOAD:+:$LD_PRELOAD}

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
