#!/usr/bin/env bash
# Installs what is missing, builds and runs the monitor from the pictures' folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
cd data
exec ../build/padwatch
