#!/usr/bin/env bash
# Writes docs/pads.md's pad rows and picture gallery and the pictures in docs/pads/ from the pad
# profiles (tests/support/sandbox/pads/): builds pad_docs, runs every profile once on each SDL 1.2
# library, sdl12-compat and classic SDL 1.2 (unpacked into the build folder, as the tests' classic
# runs have it), and writes what both showed. Only the marked parts of docs/pads.md change, and
# only the pictures whose labels changed; a second run changes nothing. The tests never write
# into the source tree: they fail, naming this script, when the docs differ from their run.
# Usage: refresh-pads.sh [build folder]
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$tree/build}")
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$build" = "$tree/build" ]; then
    (cd "$tree" && cmake --preset plain >/dev/null)
  else
    cmake -S "$tree" -B "$build" -G Ninja -DBUILD_TESTING=ON >/dev/null
  fi
fi
cmake --build "$build" --target pad_docs >/dev/null
"$tree/tests/support/fetch_classic_sdl.sh" "$build/sdl12-classic"
runs=$build/pad-docs
tool=$build/tests/headless/pad_docs
mkdir -p "$runs"
rm -f "$runs/sdl12-compat.txt" "$runs/classic.txt"
"$tool" measure "$runs/sdl12-compat.txt" &
compat=$!
LD_LIBRARY_PATH=$build/sdl12-classic/lib "$tool" measure "$runs/classic.txt" &
classic=$!
failed=0
wait "$compat" || failed=1
wait "$classic" || failed=1
if [ "$failed" -ne 0 ]; then
  echo "refresh-pads: a run failed (above); docs/pads.md and docs/pads/ are as they were" >&2
  exit 1
fi
"$tool" write "$runs/sdl12-compat.txt" "$runs/classic.txt"
