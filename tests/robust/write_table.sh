#!/usr/bin/env bash
# Writes the robustness table (markdown) from the rows the tests appended.
# Fails when any row says FAIL, or when there are no rows at all.
set -euo pipefail
rows=$1
out=$2
[ -s "$rows" ] || { echo "no rows in $rows" >&2; exit 1; }
{
  echo "# Robustness: bad input, faults and load"
  echo
  echo "Written by the robustness tests from what each one observed (\`tests/robust/\`); regenerate with"
  echo "\`scripts/test.sh\`. Every row is a test that fails when the behaviour changes."
  echo
  echo "| area | case | what the program did | test |"
  echo "|---|---|---|---|"
  sort -t$'\t' -k1,1 -k2,2 -s "$rows" | awk -F'\t' '{ printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }'
} >"$out"
if grep -q $'\tFAIL$' "$rows"; then
  echo "failing rows:" >&2
  grep $'\tFAIL$' "$rows" >&2
  exit 1
fi
echo "wrote $out ($(wc -l <"$rows") rows)"
