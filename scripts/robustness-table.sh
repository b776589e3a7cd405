#!/usr/bin/env bash
# Writes the robustness table (markdown) from the JUnit records CTest wrote into each tree
# (<tree>/test-results.xml, see scripts/test.sh), one verdict column per tree:
#   scripts/robustness-table.sh OUT.md LABEL=TREE [LABEL=TREE...]
# The rows are the tests that printed an "observed:" line (scripts/robustness-table.xsl). Fails when a
# tree has no record or a row's verdict is FAIL.
set -euo pipefail
stylesheet=$(dirname "$0")/robustness-table.xsl
out=$1
shift
# The list's attribute values, XML-escaped.
escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/"/\&quot;/g' <<<"$1"; }
list="<trees>"
for arg in "$@"; do
  label=${arg%%=*}
  record=$(realpath -m "${arg#*=}/test-results.xml")
  [ -s "$record" ] || { echo "no CTest record in $record" >&2; exit 1; }
  list+="<tree label=\"$(escape "$label")\" record=\"$(escape "$record")\"/>"
done
list+="</trees>"
xsltproc "$stylesheet" - <<<"$list" >"$out"
if grep -q ' FAIL |' "$out"; then
  echo "failing rows in $out:" >&2
  grep ' FAIL |' "$out" >&2
  exit 1
fi
echo "wrote $out"
