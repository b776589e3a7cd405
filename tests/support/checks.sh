# shellcheck shell=sh
# Sourced by the check scripts, as waits.sh is: the count of what went wrong, the verdict, and the
# run's scratch folder.

failures=0
# fail <what>: says what went wrong, on standard error, and counts it; the check goes on.
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# make_scratch: $work, a fresh folder that goes at exit. A script with more to end at exit sets its
# own EXIT trap after this and calls remove_scratch from it.
make_scratch() {
    work=$(mktemp -d) || { echo "FAIL: can't make a scratch folder" >&2; exit 1; }
    trap remove_scratch EXIT
}
remove_scratch() { rm -rf "$work"; }

# play_once <pattern> <file>: writes the looping pad pattern as one pass that quits at its period.
play_once() {
    _period=$(awk '$1 == "loop" { print $2 }' "$1")
    [ -n "$_period" ] || { echo "FAIL: $1 has no loop period" >&2; exit 1; }
    { grep -v '^loop ' "$1"; echo "at $_period quit"; } >"$2"
}

# verdict <line>: prints the line when nothing failed; the status says the same. Call it last.
verdict() {
    [ "$failures" -eq 0 ] && echo "$1"
    [ "$failures" -eq 0 ]
}
