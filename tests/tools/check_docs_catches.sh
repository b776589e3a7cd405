#!/bin/sh
# The docs check must find every fault planted in docs_faults.md, each with the line its
# "<!-- expect: ... -->" comment gives, and nothing else.
# Usage: check_docs_catches.sh <source dir>
set -u
source_dir=$1
here=tests/tools
out=$(bash "$source_dir/$here/check_docs.sh" "$source_dir" "$here/docs_faults.md")
status=$?
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ "$status" -eq 1 ] || fail "the check ended with status $status on the planted faults, not 1"
expected=$(sed -n 's/^<!-- expect: \(.*\) -->$/\1/p' "$source_dir/$here/docs_faults.md")
[ -n "$expected" ] || fail "docs_faults.md plants no fault"
echo "$expected" | while IFS= read -r line; do
    printf '%s\n' "$out" | grep -qxF "FAIL: $here/docs_faults.md: $line" || echo "missed: $line"
done >"${TMPDIR:-/tmp}/docs-missed.$$"
[ ! -s "${TMPDIR:-/tmp}/docs-missed.$$" ] || fail "$(cat "${TMPDIR:-/tmp}/docs-missed.$$")"
rm -f "${TMPDIR:-/tmp}/docs-missed.$$"
found=$(printf '%s\n' "$out" | grep -c '^FAIL: ')
wanted=$(printf '%s\n' "$expected" | grep -c .)
[ "$found" -eq "$wanted" ] || fail "$found faults reported, $wanted planted:
$out"
[ "$failures" -eq 0 ] && echo "the docs check finds all $wanted planted faults"
[ "$failures" -eq 0 ]
