#!/usr/bin/env bash
# ThreadSanitizer over the virtual-pad preload, whose vpad_pad_button_now the benchmark calls from a
# thread of its own: builds the program and the preload with -fsanitize=thread into build-tsan/, then
# runs the program headless RUNS times with the benchmark's own preload (bench/bench_preload.cpp)
# stacked on it, whose thread changes a button while the program runs, and prints what TSan
# reports, from each run's standard error in build-tsan/reports/. Exits non-zero on any report or
# when no press arrived.
#   scripts/tsan-preload.sh [RUNS, 3 by default]
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-tsan"
runs=${1:-3}
tsan=(-fsanitize=thread -fno-omit-frame-pointer -g)
# The preload alone, as scripts/demo.sh builds it, and the program.
cmake -S . -B "$build" -G Ninja -DBUILD_TESTING=OFF -DPADWATCH_DEMO=ON \
  -DCMAKE_C_FLAGS="${tsan[*]}" -DCMAKE_CXX_FLAGS="${tsan[*]}" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$build" --target padwatch vpad_preload
# The benchmark's folder comes only with the tests; its preload needs nothing but the kit's headers.
g++ "${tsan[@]}" -O1 -shared -fPIC -fvisibility=hidden -Itests/support/sandbox -Itools \
  -o "$build/bench_preload.so" bench/bench_preload.cpp -ldl -pthread

rm -rf "$build/reports"
mkdir -p "$build/reports"
# The program's own thread changes button 1 and axis 0 of the same pad on every frame meanwhile,
# as the benchmark's busy load does.
cat >"$build/reports/pad.vpad" <<'PADS'
pad 2 6 0 0 TSan Pad
at 1 button 0 1 1
at 1 axis 0 0 32767
at 2 button 0 1 0
at 2 axis 0 0 0
loop 2
PADS
# The sanitizer's runtime first, so its interceptors sit in front of umockdev's and the kit's.
# shellcheck source=scripts/pad-preload.sh
. scripts/pad-preload.sh
preload="$(g++ -print-file-name=libtsan.so):$(pad_preload "$PWD/$build/tests/support/vpad_preload.so"):$PWD/$build/bench_preload.so"
status=0
for run in $(seq "$runs"); do
  report=$build/reports/run-$run
  # The program reads its pictures from its working folder; it ends on the changer's SIGTERM, 400
  # changes 1 to 4 ms apart, so they meet the program's frames at every point.
  (cd data && timeout 120 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VPAD_SCRIPT="$PWD/../$build/reports/pad.vpad" \
    VPAD_TRACE="$PWD/../$report.trace" BENCH_CHANGES=400 BENCH_GAP_MS=1,4 \
    TSAN_OPTIONS=second_deadlock_stack=1 LD_PRELOAD="$preload" \
    "../$build/padwatch" >/dev/null 2>"../$report.err") || true
  presses=$(grep -c 'Joy Button 0 down' "$report.err" || true)
  sent=$(grep -c '^change ' "$report.trace" 2>/dev/null || true)
  warnings=$(grep -c '^WARNING: ThreadSanitizer' "$report.err" || true)
  echo "tsan run $run: $sent of 400 changes sent; $presses presses reported; $warnings ThreadSanitizer reports"
  [ "$presses" -gt 0 ] && [ "$warnings" -eq 0 ] || status=1
done
for file in "$build"/reports/run-*.err; do
  grep -q '^WARNING: ThreadSanitizer' "$file" || continue
  echo "== $file"
  cat "$file"
done
exit "$status"
