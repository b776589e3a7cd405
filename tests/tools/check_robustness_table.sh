#!/bin/sh
# Runs CTest on the two small trees of tests/tools/robustness_fixture and checks the robustness
# table scripts/robustness-table.sh writes from their records, row for row, and its exit status;
# and that it refuses a tree CTest left no record in.
# Usage: check_robustness_table.sh <source dir> <scratch dir>
set -u
source_dir=$1 scratch=$2
table=$source_dir/scripts/robustness-table.sh
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

ctest_trees "$source_dir/tests/tools/robustness_fixture" "$scratch" TREE plain asan

# check <case> <status> <expected rows> <trees...>: the table's rows (its lines after the header
# and rule) and the exit status.
check() {
    name=$1 want=$2 expected=$3
    shift 3
    "$table" "$scratch/$name.md" "$@" >"$scratch/$name.out" 2>&1
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want: $(cat "$scratch/$name.out")"
    rows=$(sed -n '/^| area |/,$p' "$scratch/$name.md" 2>/dev/null)
    [ "$rows" = "$expected" ] || fail "$name: the table differs:
$rows"
}

# The first tree's text; a verdict per tree, "–" where the case did not run; classic runs apart.
check two_trees 1 "| area | case | what the program did | plain | asan |
|---|---|---|---|---|
| fuzzing | mutated bytes | 10 inputs | – | pass |
| load | flood | exit 0, 100 lines | pass | pass |
| load (classic SDL 1.2) | flood | exit 0, 100 lines | pass | – |
| surroundings | hostile name | written raw | FAIL | pass |" plain="$scratch/plain" asan="$scratch/asan"

check passing_tree 0 "| area | case | what the program did | asan |
|---|---|---|---|
| fuzzing | mutated bytes | 10 inputs | pass |
| load | flood | exit 0, 99 lines | pass |
| surroundings | hostile name | escaped | pass |" asan="$scratch/asan"

"$table" "$scratch/none.md" plain="$scratch/plain" none="$scratch/none" >/dev/null 2>&1 &&
    fail "a tree without a record was taken"

verdict "robustness table ok"
