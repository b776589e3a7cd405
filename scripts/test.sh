#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The whole suite again in a clang tree with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; clang also builds the fuzzer, which runs there for a bounded time.
# Slow unwinding lets the suppressions (tests/robust/lsan.supp) see frames inside SDL.
CC=clang CXX=clang++ BUILD_DIR=build-asan scripts/build.sh -DPADWATCH_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
LSAN_OPTIONS=fast_unwind_on_malloc=0:suppressions=$PWD/tests/robust/lsan.supp \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The robustness table, from what both runs observed.
tests/robust/write_table.sh docs/robustness.md plain=build/robust-rows.tsv asan+ubsan=build-asan/robust-rows.tsv
