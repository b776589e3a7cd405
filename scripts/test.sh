#!/usr/bin/env bash
# Installs what is missing, builds and runs every test in three trees, and ends with their verdict
# (scripts/test-summary.sh): per tree how many passed, failed and were skipped, then one line for
# all of them ("N passed, N failed, N skipped"), then why each skipped test was skipped. Exits
# non-zero when any test failed. It prints a line per step and, while a tree's tests run, how many
# are done and each failure as it comes; what the tools print goes into each tree's logs
# (configure.log, build.log, ctest.log).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
failed=0
tty=0
[ -t 1 ] && tty=1

# quiet <log> <command...>: the command with its output in the log, whose end shows when it fails.
quiet() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 && return 0
  echo "failed: $*; the end of $log:"
  tail -n 30 "$log"
  return 1
}

# build_tree <preset> <tree>: the tree configured and built from CMakePresets.json. Tests on, even
# where the tree was configured without them (for the package, say); warnings as errors in build/
# and build-fuzz/. A CMake warning is counted here, and stays in the log.
build_tree() {
  local started=$SECONDS warnings
  mkdir -p "$2"
  quiet "$2/configure.log" cmake --preset "$1" || exit 1
  quiet "$2/build.log" cmake --build --preset "$1" || exit 1
  warnings=$(grep -c '^CMake Warning' "$2/configure.log" || true)
  if [ "$warnings" -gt 0 ]; then warnings=", $warnings CMake warnings in $2/configure.log"; else warnings=; fi
  echo "$2: configured and built in $((SECONDS - started)) s$warnings"
}

# ctest_tree <tree> <test preset> [ctest options...]: the tree's tests, CTest's whole output in
# <tree>/ctest.log, and its own record of them (JUnit XML, read by the summary and the robustness
# table). The record keeps each test's output (the preset's sizes), where a robustness case's
# "observed:" line may come after a long log.
ctest_tree() {
  local tree=$1 preset=$2 started=$SECONDS status
  shift 2
  rm -f "$tree/test-results.xml"
  set +e
  ctest --preset "$preset" --output-junit "$PWD/$tree/test-results.xml" "$@" 2>&1 |
    tee "$tree/ctest.log" | awk -v tree="$tree" -v tty="$tty" -f scripts/test-progress.awk
  status=${PIPESTATUS[0]}
  set -e
  echo "$tree: tests ran in $((SECONDS - started)) s; CTest's output in $tree/ctest.log"
  return "$status"
}

# Every test, the runs on classic SDL 1.2 among them (label classic: the first of them unpacks the
# classic library into build/sdl12-classic/ with apt-get download).
build_tree plain build
ctest_tree build full -j"$(nproc)" || failed=1

# The whole suite again with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; their
# options and leak suppressions (tests/support/lsan.supp) are built into every target there.
build_tree asan build-asan
ctest_tree build-asan full-asan -j"$(nproc)" || failed=1

# The fuzzer needs clang's libFuzzer: a clang tree that builds only it (warnings as errors there
# too: clang's differ from GCC's), and a bounded run, which says nothing until it ends: its
# progress every 10 s, from the fuzzer's own status lines.
build_tree fuzz build-fuzz
rm -f build-fuzz/fuzz.log
ctest_tree build-fuzz full-fuzz >build-fuzz/progress.log 2>&1 &
fuzzing=$!
started=$SECONDS
while sleep 10 && kill -0 "$fuzzing" 2>/dev/null; do
  echo "fuzzing, $((SECONDS - started)) s: $(grep -a '^#' build-fuzz/fuzz.log 2>/dev/null | tail -n1 | tr -s '\t ' ' ')"
done
wait "$fuzzing" || failed=1
cat build-fuzz/progress.log

# The robustness table, from what the three runs observed (on sdl12-compat, and on classic SDL 1.2
# in the runs labelled classic), as CTest recorded it; it fails on any failing row. It goes into the
# build folder: scripts/refresh-robustness.sh puts a fresh one into docs/.
scripts/robustness-table.sh build/robustness.md plain=build asan+ubsan=build-asan libFuzzer=build-fuzz ||
  failed=1

echo
scripts/test-summary.sh build build-asan build-fuzz || failed=1
exit "$failed"
