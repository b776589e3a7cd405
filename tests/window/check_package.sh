#!/bin/sh
# Installs the built package into a fresh Debian 12 root with apt, runs padwatch
# from PATH there on the classic SDL 1.2 that apt picks and then on sdl12-compat
# (with the virtual-pad preload's evdev pad), purges it and looks for anything left.
# Usage: check_package.sh <package .deb> <virtual pad preload library>
# Exit status 77: it can't run here (not root, no mmdebstrap, no network).
set -u
deb=$1 preload=$2
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making a root with mmdebstrap and chroot needs root"
command -v mmdebstrap >/dev/null || skip "mmdebstrap is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; exit 1; }

# The machine's own apt sources, as a fresh install of it would have them.
sources=
for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    [ -s "$candidate" ] && { sources=$candidate; break; }
done

work=$(mktemp -d)
root=$work/root
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
    mountpoint -q "$root/proc" 2>/dev/null && umount "$root/proc"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# shellcheck disable=SC2086  # no sources file: mmdebstrap's own default mirror
if ! mmdebstrap --variant=minbase --mode=root bookworm "$root" $sources >"$work/mmdebstrap.log" 2>&1; then
    if grep -qiE "could not resolve|temporary failure resolving|failed to fetch|network is unreachable|connection (failed|timed out)" \
        "$work/mmdebstrap.log"; then
        skip "no network to the apt mirror: $(grep -iE -m1 "resolv|fetch|unreachable|connection" "$work/mmdebstrap.log")"
    fi
    cat "$work/mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make the root" >&2
    exit 1
fi
mount -t proc proc "$root/proc"
in_root() { chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }

# The X server runs outside; the root reaches it through its abstract socket.
. "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work" || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }

cp "$deb" "$root/tmp/"
package=/tmp/$(basename "$deb")
in_root apt-get update -q >"$work/apt.log" 2>&1 || fail "apt-get update in the root failed"
in_root apt-get install -y -q "$package" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $package failed"; }
in_root dpkg-query -W -f="\${Status}\n" libsdl1.2debian | grep -q "install ok installed" ||
    fail "apt did not pick the classic libsdl1.2debian"

# runs <case> <status> <expected report> [VAR=value...]: padwatch from PATH, from /.
run() {
    name=$1 want=$2 report=$3
    shift 3
    for attempt in 1 2; do
        in_root sh -c 'cd / && exec "$@"' sh env DISPLAY="$display" SDL_VIDEODRIVER=x11 "$@" \
            timeout 60 padwatch >"$work/$name.out" 2>"$work/$name.err"
        status=$?
        # Seen once in a dozen runs under load: SDL failing to reach the X server. Said, and tried
        # once more, so a real fault still fails and a passing flake still shows in the log.
        [ "$status" -eq 255 ] && [ "$attempt" -eq 1 ] || break
        echo "NOTE: $name: SDL did not start ($(cat "$work/$name.err")); trying once more" >&2
    done
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
    [ "$(cat "$work/$name.err")" = "$report" ] || fail "$name: report differs:
$(cat "$work/$name.err")
(the X server on $display logged: $(cat "$work/xvfb.log"))"
    [ ! -s "$work/$name.out" ] || fail "$name: wrote to standard output"
}

# No pad: the window opens (so SDL and the pictures were found) and closes again.
run classic_no_pad 2 "No joysticks available."
in_root padwatch --version >"$work/version" 2>&1 || fail "padwatch --version failed"
grep -qx "padwatch $(dpkg-deb -f "$deb" Version)" "$work/version" || fail "--version says $(cat "$work/version")"

cp "$preload" "$root/tmp/vpad_preload.so"
cat >"$root/tmp/pad.txt" <<'SCENARIO'
pad 2 6 0 0 Package Pad
at 5 button 0 3 1
at 10 button 0 3 0
at 15 quit
SCENARIO
pad_report="Joysticks:  1
Opened Joystick 0
Name: Package Pad
Number of Axes: 2
Number of Buttons: 6
Number of Balls: 0
STICK0] Joy Button 3 down
STICK0] Joy Button 3 up"
# The preload's evdev pad, read by classic SDL 1.2's own Linux joystick driver.
run classic_pad 0 "$pad_report" LD_PRELOAD=/tmp/vpad_preload.so VPAD_SCRIPT=/tmp/pad.txt

in_root apt-get install -y -q libsdl1.2-compat-shim >>"$work/apt.log" 2>&1 || fail "installing libsdl1.2-compat-shim failed"
in_root dpkg-query -W -f="\${Status}\n" libsdl1.2debian 2>/dev/null | grep -q "install ok installed" &&
    fail "libsdl1.2debian is still installed beside the shim"
run compat_pad 0 "$pad_report" LD_PRELOAD=/tmp/vpad_preload.so VPAD_SCRIPT=/tmp/pad.txt

# Purged, nothing of it stays: no file, and none of its own folders.
in_root apt-get purge -y -q padwatch >>"$work/apt.log" 2>&1 || fail "apt-get purge padwatch failed"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed -e 's#^\./#/#' -e 's#/$##' >"$work/contents"
while IFS= read -r path; do
    case $path in
        /usr/share/padwatch | /usr/libexec/padwatch | /usr/share/doc/padwatch) ;;
        */*.*|/usr/bin/padwatch|/usr/libexec/padwatch/padwatch) ;;
        *) continue ;;   # shared folders such as /usr/share/man/man1
    esac
    [ ! -e "$root$path" ] || fail "left after purge: $path"
done <"$work/contents"
[ -s "$work/contents" ] || fail "could not list the package"

[ "$failures" -eq 0 ] && echo "package ok: installed, ran on classic SDL 1.2 and on sdl12-compat, purged"
[ "$failures" -eq 0 ]
