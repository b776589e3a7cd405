#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
# Tests on, even where build/ was configured without them (for the package, say).
scripts/build.sh -DBUILD_TESTING=ON
# Every test, the runs on classic SDL 1.2 among them (label classic: the first of them unpacks the
# classic library into build/sdl12-classic/ with apt-get download).
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The whole suite again with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; their
# options and leak suppressions (tests/support/lsan.supp) are built into every target there.
BUILD_DIR=build-asan scripts/build.sh -DPADWATCH_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"

# The fuzzer needs clang's libFuzzer: a clang tree that builds only it, and a bounded run.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target image_set_fuzz
ctest --test-dir build-fuzz --output-on-failure -R fuzz_image_set

# The robustness table, from what the three runs observed (on sdl12-compat, and on classic SDL 1.2
# in the runs labelled classic); it fails on any failing row. It goes into the build folder:
# scripts/refresh-robustness.sh puts a fresh one into docs/.
tests/support/write_table.sh build/robustness.md plain=build/robust-rows.tsv,build/robust-rows-classic.tsv \
  asan+ubsan=build-asan/robust-rows.tsv,build-asan/robust-rows-classic.tsv libFuzzer=build-fuzz/robust-rows.tsv
