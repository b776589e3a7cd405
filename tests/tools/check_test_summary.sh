#!/bin/sh
# Runs CTest on two small trees with every outcome (tests/tools/summary_fixture)
# and checks scripts/test-summary.sh's verdict on them, line for line, and its
# exit status; on the bad tree's record as CTest 3.31 wrote it
# (summary_fixture/ctest-3.31-bad.xml), and on a tree CTest left no record in.
# Usage: check_test_summary.sh <source dir> <scratch dir>
set -u
source_dir=$1 scratch=$2
summary=$source_dir/scripts/test-summary.sh
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

ctest_trees "$source_dir/tests/tools/summary_fixture" "$scratch" OUTCOMES good bad
# The bad tree's record as CTest 3.31 (Debian 13) writes it, whichever CTest runs here.
mkdir "$scratch/bad-3.31"
cp "$source_dir/tests/tools/summary_fixture/ctest-3.31-bad.xml" "$scratch/bad-3.31/test-results.xml"

# check <case> <status> <expected output> <tree...>
check() {
    name=$1 want=$2 expected=$3
    shift 3
    (cd "$scratch" && "$summary" "$@") >"$scratch/$name.out" 2>&1
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
    [ "$(cat "$scratch/$name.out")" = "$expected" ] || fail "$name: the summary differs:
$(cat "$scratch/$name.out")"
}

check all_good 0 "Test summary
good: passed 1, failed 0, skipped 2
1 passed, 0 failed, 2 skipped
skipped in good: skips_by_status: no network to the apt mirror
skipped in good: Pads/Gtest.Skips/two: needs sdl12-compat" good

# A test CTest did not run for a failed fixture counts as failed, not skipped.
check with_bad 1 "Test summary
good: passed 1, failed 0, skipped 2
bad: passed 1, failed 3, skipped 0
  failed: fails
  failed: sets_up
  failed: needs_setup: Fixture dependency failed
2 passed, 3 failed, 2 skipped
skipped in good: skips_by_status: no network to the apt mirror
skipped in good: Pads/Gtest.Skips/two: needs sdl12-compat" good bad

check with_bad_ctest_3_31 1 "Test summary
bad-3.31: passed 1, failed 3, skipped 0
  failed: fails
  failed: sets_up
  failed: needs_setup: Fixture dependency failed
1 passed, 3 failed, 0 skipped" bad-3.31

check no_record 1 "Test summary
good: passed 1, failed 0, skipped 2
none: CTest left no record of its tests
1 passed, 0 failed, 2 skipped
skipped in good: skips_by_status: no network to the apt mirror
skipped in good: Pads/Gtest.Skips/two: needs sdl12-compat" good none

verdict "test summary ok"
