#!/usr/bin/env bash
# Runs shellcheck (settings in .shellcheckrc) on every shell script of the tree: the *.sh files
# and the files whose first line starts a shell, sourced files included (they carry a shell
# directive); exits non-zero on any finding. The files are git's where the tree is a clone,
# else those found outside the build folders.
set -euo pipefail
cd "$(dirname "$0")/.."

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t candidates < <(git ls-files)
else
  mapfile -t candidates < <(find . -type d \( -name .git -o -name 'build*' -o -name 'obj-*' \) -prune -o -type f -print |
    sed 's|^\./||')
fi
scripts=()
for file in "${candidates[@]}"; do
  [ -f "$file" ] || continue
  case $file in
    *.sh) scripts+=("$file") ;;
    *) head -n1 "$file" | grep -qE '^#!.*\b(sh|bash)\b' && scripts+=("$file") ;;
  esac
done
shellcheck --external-sources --format=gcc "${scripts[@]}"
echo "shellcheck: ${#scripts[@]} scripts clean ($(shellcheck --version | sed -n 's/^version: //p'))"
