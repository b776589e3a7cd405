#!/bin/sh
# Every test of the tree that is named classic.* carries the classic label and gets classic SDL 1.2
# (its library folder first on LD_LIBRARY_PATH, or the unpacked tree handed to its command, which
# then checks what it loaded), and no other test has the label or that LD_LIBRARY_PATH: a classic
# run that loads sdl12-compat passes all the same, as every suite adapts to the library it finds.
# Usage: check_classic_runs.sh <ctest> <build dir> <unpacked classic SDL folder>
set -u
ctest=$1 build=$2 classic=$3 lib=$3/lib
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch

"$ctest" --test-dir "$build" -N -V >"$work/list" 2>&1 || fail "ctest -N -V failed"
# One line per test: <name> <labels, comma-joined> <LD_LIBRARY_PATH or -> <1 if handed the folder>.
awk -v classic="$classic" '
    / Test command: / { handed = index($0, "\"" classic "\"") > 0 }
    / Environment variables: *$/ { env = 1; next }
    env && /^[0-9]+:  / { if ($2 ~ /^LD_LIBRARY_PATH=/) path = substr($2, 17); next }
    { env = 0 }
    /^Labels:/ { labels = $2; for (i = 3; i <= NF; i++) labels = labels "," $i; next }
    /^ *Test +#[0-9]+: / {
        print $3, (labels == "" ? "-" : labels), (path == "" ? "-" : path), handed + 0
        labels = ""; path = ""; handed = 0
    }
' "$work/list" >"$work/tests"
[ -s "$work/tests" ] || fail "no tests listed"

while read -r name labels path handed; do
    case $name in
    classic.fetch_sdl) continue ;;
    classic.*) named=1 ;;
    *) named=0 ;;
    esac
    case ,$labels, in
    *,classic,*) labelled=1 ;;
    *) labelled=0 ;;
    esac
    case $path in
    "$lib" | "$lib":*) classic_path=1 ;;
    *) classic_path=0 ;;
    esac
    [ "$labelled" -eq "$named" ] || fail "$name: labels $labels"
    if [ "$named" -eq 1 ]; then
        [ "$classic_path" -eq 1 ] || [ "$handed" -eq 1 ] || fail "$name: LD_LIBRARY_PATH $path, no classic SDL 1.2"
    else
        [ "$classic_path" -eq 0 ] || fail "$name: LD_LIBRARY_PATH $path"
    fi
done <"$work/tests"

verdict "$(grep -c '^classic\.' "$work/tests") classic runs, each on $classic, and no other test"
