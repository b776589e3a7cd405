# shellcheck shell=sh
# Sourced by the test scripts, after waits.sh: start_xvfb DIR [SCREEN, 640x480x24 by default]
# starts Xvfb on a free display, its log in DIR/xvfb.log, and sets xvfb_pid and display (":N");
# false when the server did not come up. -noreset: a server whose last client leaves resets, and
# drops the connections made meanwhile; the checks' own short clients would leave it so.
# shellcheck disable=SC2034  # xvfb_pid and display are for the script that sources this
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${2:-640x480x24}" -nolisten tcp -noreset 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb_pid=$!
    poll 100 grep -qs . "$1/display" || return 1
    display=:$(head -n1 "$1/display")
}
