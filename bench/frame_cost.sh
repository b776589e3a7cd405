#!/usr/bin/env bash
# The frame-cost benchmark on a real X11 display surface (its own Xvfb), once
# with the program's own settings for sdl12-compat, once with SDL2's defaults
# and once on the classic SDL 1.2 library (fetched into the build folder).
#
#   bench/frame_cost.sh [build-dir] [benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
shift || true
[ -n "${NO_BUILD:-}" ] || { cmake -S . -B "$build" -G Ninja >/dev/null && cmake --build "$build" --target padwatch_bench >/dev/null; }
bench=$build/bench/padwatch_bench
tests/support/fetch_classic_sdl.sh "$build/sdl12-classic"
classic_lib=$build/sdl12-classic/lib

# An Xvfb of its own.
. tests/support/checks.sh
work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work" 1024x768x24 || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

echo "== sdl12-compat, the program's settings (SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$bench" --benchmark_repetitions=3 "$@"
echo "== sdl12-compat, SDL2 defaults"
env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION "$bench" --benchmark_repetitions=3 "$@"
echo "== classic SDL 1.2"
LD_LIBRARY_PATH=$classic_lib "$bench" --benchmark_repetitions=3 "$@"
