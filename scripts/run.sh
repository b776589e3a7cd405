#!/usr/bin/env bash
# Installs what building and running need, builds the monitor without the
# tests into build-run/ (or $BUILD_DIR) and starts it through the build tree's
# launcher, which runs it among its pictures; then names the SDL 1.2 library the
# run loaded. With no pad found it points to the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-run}
DEPS_LOG=$build_dir/install-deps.log scripts/install-deps.sh
# The build's output goes to its log, whose end shows when it fails.
mkdir -p "$build_dir"
{ cmake -S . -B "$build_dir" -G Ninja -DBUILD_TESTING=OFF &&
    cmake --build "$build_dir" --target padwatch padwatch_icons; } >"$build_dir/build.log" 2>&1 ||
  { echo "The build failed; the end of $build_dir/build.log:" >&2; tail -n 30 "$build_dir/build.log" >&2; exit 1; }
status=0
scripts/which-sdl.sh "$build_dir/padwatch-launch" || status=$?
if [ "$status" -eq 2 ]; then
  echo "No pad at hand? scripts/demo.sh runs the monitor with two virtual pads." >&2
fi
exit "$status"
