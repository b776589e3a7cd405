# shellcheck shell=sh
# Sourced by the test scripts (before xvfb.sh, which uses it).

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
