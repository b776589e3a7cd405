#!/usr/bin/env bash
# Writes the robustness table (markdown) from the rows the tests appended:
#   write_table.sh OUT.md LABEL=ROWS.tsv[,ROWS.tsv...] [LABEL=...]   (labels without blanks)
# One verdict column per label (e.g. one per build tree, its rows from one or more files); "what the
# program did" comes from the first label holding the case. Fails when any row says FAIL, or a rows
# file is missing or empty.
set -euo pipefail
out=$1
shift
labels=()
files=()
for arg in "$@"; do
  labels+=("${arg%%=*}")
  files+=("${arg#*=}")
  IFS=, read -ra parts <<<"${arg#*=}"
  for part in "${parts[@]}"; do
    [ -s "$part" ] || { echo "no rows in $part" >&2; exit 1; }
  done
done

{
  echo "# Robustness: bad input, faults and load"
  echo
  echo "Written by the robustness tests (CTest label \`robust\`, and \`fuzz\` and \`lint\`) from what each one observed;"
  echo "\`scripts/refresh-robustness.sh\` rewrites it from a run of \`scripts/test.sh\`. Every row is a test that"
  echo "fails when the behaviour changes; a column per build tree, \"–\" where the case does not run in that tree."
  echo
  echo "- **plain**: the default build (\`build/\`). **asan+ubsan**: \`-DPADWATCH_SANITIZE=ON\` (\`build-asan/\`),"
  echo "  AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer over the whole suite; options and the"
  echo "  leak suppressions of \`tests/support/lsan.supp\` are built into every executable there."
  echo "  **libFuzzer**: a clang tree (\`build-fuzz/\`) that builds only \`tests/unit/fuzz/\`'s target and runs it on"
  echo "  the seeds in \`tests/unit/fuzz/corpus/\` (\`-DPADWATCH_FUZZ_SECONDS=\`, default 30)."
  echo "- Memcheck runs the unchanged program with the virtual-pad preload, suppressions in"
  echo "  \`tests/support/valgrind.supp\`; static analysis is \`scripts/lint.sh\` (checks in \`.clang-tidy\` and"
  echo "  \`scripts/cppcheck.cfg\`)."
  echo "- Flood and soak run with \`VPAD_DELAY_MS=0\` (no frame pause, set from outside the program)."
  echo "- An area marked \"(classic SDL 1.2)\" holds the same cases run on the classic library"
  echo "  (\`libsdl1.2debian\`, CTest label \`classic\`) instead of sdl12-compat, its own Linux driver reading the evdev pads."
  echo
  for i in "${!files[@]}"; do
    IFS=, read -ra parts <<<"${files[$i]}"
    cat "${parts[@]}" | awk -v n="$i" -F'\t' 'BEGIN { OFS = "\t" } { print $1, $2, n, $3, $4 }'
  done | sort -t$'\t' -k1,1 -k2,2 -k3,3n -s | awk -F'\t' -v columns="${labels[*]}" '
    BEGIN {
      count = split(columns, label, " ")
      head = "| area | case | what the program did |"; rule = "|---|---|---|"
      for (i = 1; i <= count; ++i) { head = head " " label[i] " |"; rule = rule "---|" }
      print head; print rule
    }
    function flush() {
      if (key == "") return
      line = "| " area " | " name " | " seen " |"
      for (i = 1; i <= count; ++i) line = line " " (verdict[i] == "" ? "–" : verdict[i]) " |"
      print line
      delete verdict
    }
    {
      k = $1 "\t" $2
      if (k != key) { flush(); key = k; area = $1; name = $2; seen = $4 }
      v = verdict[$3 + 1]
      verdict[$3 + 1] = (v == "" || v == $5) ? $5 : "FAIL"
    }
    END { flush() }'
} >"$out"

status=0
for entry in "${files[@]}"; do
  IFS=, read -ra parts <<<"$entry"
  for file in "${parts[@]}"; do
    if grep -q $'\tFAIL$' "$file"; then
      echo "failing rows in $file:" >&2
      grep $'\tFAIL$' "$file" >&2
      status=1
    fi
  done
done
echo "wrote $out"
exit $status
