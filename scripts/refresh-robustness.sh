#!/usr/bin/env bash
# Runs every test (scripts/test.sh) and copies the robustness table it wrote, build/robustness.md,
# over docs/robustness.md, for when you want to commit new figures. The tests themselves never
# write into the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/test.sh
cp build/robustness.md docs/robustness.md
echo "docs/robustness.md refreshed; review it with git diff before committing"
