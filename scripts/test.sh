#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The whole suite again in a clang tree with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; their options and leak suppressions (tests/robust/lsan.supp) are built into every
# target there. Clang also builds the fuzzer, which runs in that tree for a bounded time.
CC=clang CXX=clang++ BUILD_DIR=build-asan scripts/build.sh -DPADWATCH_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The robustness table, from what both runs observed.
tests/robust/write_table.sh docs/robustness.md plain=build/robust-rows.tsv asan+ubsan=build-asan/robust-rows.tsv
