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

# left_behind: the processes still running with PADWATCH_CHECK_RUN=$work in their environment (a
# check marks what it starts so), as "pid command" lines; nothing_left: there are none.
left_behind() {
    grep -lzxF "PADWATCH_CHECK_RUN=$work" /proc/[0-9]*/environ 2>/dev/null | while read -r _file; do
        _dir=${_file%/environ}
        echo "${_dir#/proc/} $({ tr '\0' ' ' <"$_dir/cmdline"; } 2>/dev/null)"
    done
}
nothing_left() { [ -z "$(left_behind)" ]; }

# play_once <pattern> <file>: writes the looping pad pattern as one pass that quits at its period.
play_once() {
    _period=$(awk '$1 == "loop" { print $2 }' "$1")
    [ -n "$_period" ] || { echo "FAIL: $1 has no loop period" >&2; exit 1; }
    { grep -v '^loop ' "$1"; echo "at $_period quit"; } >"$2"
}

# ctest_trees <fixture> <folder> <variable> <value>...: a fresh <folder> holding, for each value,
# <folder>/<value>, the CMake project <fixture> configured with -D<variable>=<value> and run by
# CTest, with the record CTest wrote of it (test-results.xml); and <folder>/none, with no record.
ctest_trees() {
    _fixture=$1 _folder=$2 _variable=$3
    shift 3
    rm -rf "$_folder"
    for _value in "$@"; do
        cmake -S "$_fixture" -B "$_folder/$_value" "-D$_variable=$_value" >/dev/null ||
            { echo "FAIL: can't configure the $_value tree" >&2; exit 1; }
        ctest --test-dir "$_folder/$_value" --output-junit "$_folder/$_value/test-results.xml" >/dev/null 2>&1
    done
    mkdir "$_folder/none"
}

# verdict <line>: prints the line when nothing failed; the status says the same. Call it last.
verdict() {
    [ "$failures" -eq 0 ] && echo "$1"
    [ "$failures" -eq 0 ]
}
