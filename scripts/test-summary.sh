#!/usr/bin/env bash
# The verdict of test runs, from the JUnit record CTest wrote into each tree
# (<tree>/test-results.xml, see scripts/test.sh): per tree how many passed,
# failed and were skipped (and which failed), then one line for all of them,
# "N passed, N failed, N skipped", then why each skipped test was skipped.
# Exits non-zero when a test failed or a tree has no record.
#   scripts/test-summary.sh TREE...
set -euo pipefail
stylesheet=$(dirname "$0")/test-summary.xsl
status=0
passed_all=0 failed_all=0 skipped_all=0
skips=()
echo "Test summary"
for tree in "$@"; do
  record=$tree/test-results.xml
  if [ ! -s "$record" ]; then
    echo "$tree: CTest left no record of its tests"
    status=1
    continue
  fi
  lines=$(xsltproc "$stylesheet" "$record") || { echo "$tree: can't read $record"; status=1; continue; }
  while IFS= read -r line; do
    case $line in
      counts\ *)
        read -r _ passed failed skipped <<<"$line"
        echo "$tree: passed $passed, failed $failed, skipped $skipped"
        passed_all=$((passed_all + passed)) failed_all=$((failed_all + failed))
        skipped_all=$((skipped_all + skipped))
        [ "$failed" -eq 0 ] || status=1 ;;
      failed\ *) echo "  failed: ${line#failed }" ;;
      skipped\ *) skips+=("$tree: ${line#skipped }") ;;
    esac
  done <<<"$lines"
done
echo "$passed_all passed, $failed_all failed, $skipped_all skipped"
for skip in ${skips[@]+"${skips[@]}"}; do
  echo "skipped in $skip"
done
exit "$status"
