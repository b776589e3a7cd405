# shellcheck shell=sh
# The one library of the check scripts (those whose thing under test is a shell script: the install
# layout, the launcher, the desktop start, the demo, the project's scripts, the package), sourced by
# each: the count of what went wrong and the verdict, the run's scratch folder, the waits, a private
# Xvfb, and the environment the program takes settings from.

failures=0
# fail <what>: says what went wrong, on standard error, and counts it; the check goes on.
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# verdict <line>: prints the line when nothing failed; the status says the same. Call it last.
verdict() {
    [ "$failures" -eq 0 ] && echo "$1"
    [ "$failures" -eq 0 ]
}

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

# poll <tries of 0.05 s> <command...>: true once the command is.
poll() {
    _poll_tries=$1
    shift
    until "$@"; do
        _poll_tries=$((_poll_tries - 1))
        [ "$_poll_tries" -gt 0 ] || return 1
        sleep 0.05
    done
}

# wait_for_line <file> <line> <pid> [tries, 400 by default]: true once the file holds the whole
# line; false when process pid ended without writing it or the tries ran out.
wait_for_line() {
    poll "${4:-400}" _line_or_gone "$1" "$2" "$3"
    grep -qxF -- "$2" "$1" 2>/dev/null
}
_line_or_gone() {
    grep -qxF -- "$2" "$1" 2>/dev/null || ! kill -0 "$3" 2>/dev/null
}

# start_xvfb DIR [SCREEN, 640x480x24 by default]: Xvfb on a free display, its log in DIR/xvfb.log;
# sets xvfb_pid and display (":N"). False when the server did not come up. -noreset: a server
# whose last client leaves resets, and drops the connections made meanwhile; the checks' own short
# clients would leave it so.
# shellcheck disable=SC2034  # xvfb_pid and display are for the script that sources this
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${2:-640x480x24}" -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb_pid=$!
    poll 100 grep -qs . "$1/display" || return 1
    display=:$(head -n1 "$1/display")
}

# The environment the program takes settings from, listed once for every test and script: made
# into program_env.h for the C++ side by CMakeLists.txt beside this. env_fills: an SDL setting the
# program sets itself where it is unset (a user's value wins); env_reads: a desktop's signal it
# only reads. A run that is to see the program's own choices must inherit none of them.
program_fills='' program_reads=''
env_fills() { program_fills="$program_fills $1"; }
env_reads() { program_reads="$program_reads $1"; }

env_fills SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS
env_fills SDL_RENDER_DRIVER
env_fills SDL_FRAMEBUFFER_ACCELERATION
env_fills SDL_LINUX_JOYSTICK_DEADZONES
env_fills SDL_OPENGL_LIBRARY
env_fills SDL12COMPAT_WINDOW_SCALING
env_fills SDL12COMPAT_SCALE_METHOD
env_reads GDK_SCALE
env_reads QT_SCALE_FACTOR

unset -f env_fills env_reads
# For env(1): "-u NAME" for each of them.
program_env_unset=''
for _name in $program_fills $program_reads; do
    program_env_unset="$program_env_unset -u $_name"
done
unset _name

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
