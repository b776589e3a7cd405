#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) and cppcheck (options in scripts/cppcheck.cfg) on src/;
# exits non-zero on any finding. With --kit BUILD_DIR, on tools/ and tests/ instead, with the flags
# of BUILD_DIR's compile_commands.json and the reasoned exceptions of tests/.clang-tidy and
# scripts/cppcheck-kit.cfg, LINT_JOBS clang-tidys at a time (all cores by default), with Debian
# 12's clang-tidy and cppcheck only.
#   scripts/lint.sh [--kit BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cppcheck_options < <(grep -v -e '^#' -e '^[[:space:]]*$' scripts/cppcheck.cfg)
# Newer cppcheck (Debian 13 has 2.17, Debian 12 2.10) limits its branch analysis unless asked not
# to, and ends with an information line listing its checkers: the same full analysis on both, and
# only findings in the output.
cppcheck_help=$(cppcheck --help)
[[ $cppcheck_help == *--check-level=* ]] && cppcheck_options+=(--check-level=exhaustive)
[[ $cppcheck_help == *--checkers-report=* ]] && cppcheck_options+=(--suppress=checkersReport)
status=0

if [ "${1:-}" = --kit ]; then
  build=${2:?usage: $0 --kit BUILD_DIR}
  # Held to Debian 12's tools: Debian 13's (clang-tidy 19, cppcheck 2.17) report 25 more findings
  # in tools/ and tests/, from checks that are new or sharper there. Skipped (status 77) with others.
  tidy_version=$(clang-tidy --version | sed -n 's/.*LLVM version \([0-9]*\)\..*/\1/p')
  cppcheck_version=$(cppcheck --version | sed -n 's/^Cppcheck \([0-9]*\.[0-9]*\).*/\1/p')
  if [ "$tidy_version" != 14 ] || [ "$cppcheck_version" != 2.10 ]; then
    echo "SKIP: the kit's lint is held to clang-tidy 14 and cppcheck 2.10, not ${tidy_version:-?} and ${cppcheck_version:-?}"
    exit 77
  fi
  database=$build/compile_commands.json
  [ -s "$database" ] || { echo "lint: no $database" >&2; exit 1; }
  # Every source of tools/ and tests/ that the build compiles, once.
  mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$database" | sed "s|^$PWD/||" |
    grep -E '^(tools|tests)/' | LC_ALL=C sort -u)
  printf '%s\n' "${sources[@]}" | xargs -P "${LINT_JOBS:-$(nproc)}" -n 1 clang-tidy --quiet -p "$build" || status=1
  mapfile -t -O "${#cppcheck_options[@]}" cppcheck_options < <(grep -v -e '^#' -e '^[[:space:]]*$' scripts/cppcheck-kit.cfg)
  cppcheck "${cppcheck_options[@]}" --project="$database" '--file-filter=*tools/*' '--file-filter=*tests/*' || status=1
  [ $status -eq 0 ] && echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files of tools/ and tests/"
  exit $status
fi

mapfile -t sdl_flags < <(pkg-config --cflags sdl SDL_image | tr ' ' '\n' | grep -v '^$')
sources=(src/*.cpp)
for source in "${sources[@]}"; do
  clang-tidy --quiet "$source" -- -std=c++17 -Isrc "${sdl_flags[@]}" || status=1
done

cppcheck "${cppcheck_options[@]}" -Isrc "${sdl_flags[@]}" src/ || status=1

[ $status -eq 0 ] && echo "lint: clang-tidy and cppcheck clean on ${#sources[@]} files"
exit $status
