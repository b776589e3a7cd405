#!/usr/bin/env bash
# Installs what is missing, builds and runs every test in three trees, and ends with their verdict
# (scripts/test-summary.sh): per tree how many passed, failed and were skipped, then one line for
# all of them ("N passed, N failed, N skipped"), then why each skipped test was skipped. Exits
# non-zero when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
failed=0
# ctest_tree <tree> [ctest options...]: the tree's tests, with CTest's own record of them
# (JUnit XML, read by the summary and the robustness table). The record keeps each test's output,
# where a robustness case's "observed:" line may come after a long log: room for all of it.
ctest_tree() {
  local tree=$1
  shift
  rm -f "$tree/test-results.xml"
  ctest --test-dir "$tree" --output-on-failure --output-junit "$PWD/$tree/test-results.xml" \
    --test-output-size-passed 1048576 --test-output-size-failed 4194304 "$@"
}

# The three trees are CMakePresets.json's. Tests on, even where build/ was configured without them
# (for the package, say), and warnings as errors.
cmake --preset plain
cmake --build --preset plain
# Every test, the runs on classic SDL 1.2 among them (label classic: the first of them unpacks the
# classic library into build/sdl12-classic/ with apt-get download).
ctest_tree build -j"$(nproc)" || failed=1

# The whole suite again with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; their
# options and leak suppressions (tests/support/lsan.supp) are built into every target there.
cmake --preset asan
cmake --build --preset asan
ctest_tree build-asan -j"$(nproc)" || failed=1

# The fuzzer needs clang's libFuzzer: a clang tree that builds only it (warnings as errors there
# too: clang's differ from GCC's), and a bounded run, which says nothing until it ends: its
# progress every 3 s, from the fuzzer's own status lines.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
rm -f build-fuzz/fuzz.log
ctest_tree build-fuzz -R fuzz_image_set >build-fuzz/ctest.log 2>&1 &
fuzzing=$!
started=$SECONDS
while sleep 3 && kill -0 "$fuzzing" 2>/dev/null; do
  echo "fuzzing, $((SECONDS - started)) s: $(grep -a '^#' build-fuzz/fuzz.log 2>/dev/null | tail -n1 | tr -s '\t ' ' ')"
done
wait "$fuzzing" || failed=1
cat build-fuzz/ctest.log

# The robustness table, from what the three runs observed (on sdl12-compat, and on classic SDL 1.2
# in the runs labelled classic), as CTest recorded it; it fails on any failing row. It goes into the
# build folder: scripts/refresh-robustness.sh puts a fresh one into docs/.
scripts/robustness-table.sh build/robustness.md plain=build asan+ubsan=build-asan libFuzzer=build-fuzz ||
  failed=1

echo
scripts/test-summary.sh build build-asan build-fuzz || failed=1
exit "$failed"
