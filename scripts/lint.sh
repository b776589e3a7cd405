#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) and cppcheck (options in scripts/cppcheck.cfg)
# on src/; exits non-zero on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sdl_flags < <(pkg-config --cflags sdl SDL_image | tr ' ' '\n' | grep -v '^$')
mapfile -t cppcheck_options < <(grep -v -e '^#' -e '^[[:space:]]*$' scripts/cppcheck.cfg)
# Newer cppcheck (Debian 13 has 2.17, Debian 12 2.10) limits its branch analysis unless asked not
# to, and ends with an information line listing its checkers: the same full analysis on both, and
# only findings in the output.
cppcheck_help=$(cppcheck --help)
[[ $cppcheck_help == *--check-level=* ]] && cppcheck_options+=(--check-level=exhaustive)
[[ $cppcheck_help == *--checkers-report=* ]] && cppcheck_options+=(--suppress=checkersReport)
sources=(src/*.cpp)
status=0

for source in "${sources[@]}"; do
  clang-tidy --quiet "$source" -- -std=c++17 -Isrc "${sdl_flags[@]}" || status=1
done

cppcheck "${cppcheck_options[@]}" -Isrc "${sdl_flags[@]}" src/ || status=1

[ $status -eq 0 ] && echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files"
exit $status
