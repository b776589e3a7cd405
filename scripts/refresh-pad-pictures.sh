#!/usr/bin/env bash
# Copies the pads' pictures that the PadPicture tests found out of date (they leave them in
# <build>/pad-pictures/stale/) over docs/pads/, for when you want to commit them. The tests
# themselves never write into the source tree. Usage: refresh-pad-pictures.sh [build folder]
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$tree/build}
stale=$build/pad-pictures/stale
shopt -s nullglob
pictures=("$stale"/*.png)
if [ ${#pictures[@]} -eq 0 ]; then
  echo "refresh-pad-pictures: nothing to copy in $stale (run the PadPicture tests first)" >&2
  exit 1
fi
mkdir -p "$tree/docs/pads"
for picture in "${pictures[@]}"; do
  mv "$picture" "$tree/docs/pads/"
  echo "docs/pads/${picture##*/} refreshed"
done
# A picture holds each library's labels, the other one's taken from the committed picture: run
# the tests on both libraries again (ctest -R PadPicture, then with -L classic) until none is left.
echo "review them with git diff, and run the PadPicture tests again on both SDL 1.2 libraries"
