# Sourced by the test scripts: start_xvfb DIR starts Xvfb on a free display,
# its log in DIR/xvfb.log, and sets xvfb_pid and display (":N"); false when the
# server did not come up.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q . "$1/display" 2>/dev/null && break
        sleep 0.05
    done
    grep -q . "$1/display" 2>/dev/null || return 1
    display=:$(head -n1 "$1/display")
}
