#!/usr/bin/env bash
# Lays out the C++ of src/, tools/ and tests/ as .clang-format says, in place; with --check only
# reports the lines that differ and exits non-zero when any do (the lint test lint.format). Both
# need clang-format 14, the one version the layout is checked with: with any other, --check skips
# (status 77) and the layout is left alone.
#   scripts/format.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
pinned=14

format=
for candidate in clang-format-$pinned clang-format; do
  command -v "$candidate" >/dev/null || continue
  version=$("$candidate" --version)
  [[ $version =~ version\ ([0-9]+)\. ]] || continue
  [ "${BASH_REMATCH[1]}" = "$pinned" ] && { format=$candidate; break; }
  found="${found:-}${found:+, }$candidate ${BASH_REMATCH[1]}"
done
if [ -z "$format" ]; then
  reason="no clang-format $pinned (found: ${found:-none}); the layout is checked with $pinned only"
  [ "${1:-}" = --check ] && { echo "SKIP: $reason"; exit 77; }
  echo "$0: $reason" >&2
  exit 1
fi

mapfile -t files < <(find src tools tests -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort)
case ${1:-} in
  --check)
    "$format" --style=file --dry-run -Werror "${files[@]}"
    echo "format: ${#files[@]} files laid out as .clang-format says ($format)" ;;
  "") "$format" --style=file -i "${files[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 64 ;;
esac
