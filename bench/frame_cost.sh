#!/usr/bin/env bash
# The frame-cost benchmark on a real X11 display surface (its own Xvfb), once
# with the settings the launcher gives sdl12-compat, once with SDL2's defaults
# and once on the classic SDL 1.2 library (fetched by bench/measure.sh).
#
#   bench/frame_cost.sh [build-dir] [benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
shift || true
[ -n "${NO_BUILD:-}" ] || { cmake -S . -B "$build" -G Ninja >/dev/null && cmake --build "$build" --target padwatch_bench >/dev/null; }
bench=$build/bench/padwatch_bench
classic_lib=$build/sdl12-classic/root/usr/lib/x86_64-linux-gnu

# Once built, again under an Xvfb of its own.
if [ -z "${FRAME_COST_XVFB:-}" ]; then
  FRAME_COST_XVFB=1 NO_BUILD=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$build" "$@"
fi
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

echo "== sdl12-compat, launcher settings (SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)"
SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 "$bench" --benchmark_repetitions=3 "$@"
echo "== sdl12-compat, SDL2 defaults"
env -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION "$bench" --benchmark_repetitions=3 "$@"
if [ -e "$classic_lib/libSDL-1.2.so.0" ]; then
  echo "== classic SDL 1.2"
  LD_LIBRARY_PATH=$classic_lib "$bench" --benchmark_repetitions=3 "$@"
else
  echo "(no classic SDL 1.2 under $classic_lib: run bench/measure.sh once to fetch it)"
fi
