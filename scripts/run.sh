#!/usr/bin/env bash
# Installs what is missing, builds and runs the monitor through the build
# tree's launcher, which starts it among its pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh >/dev/null
exec "${BUILD_DIR:-build}/padwatch-launch"
