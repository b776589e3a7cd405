#!/bin/sh
# Runs scripts/run.sh as a newcomer does, building into a scratch folder, and
# checks what it ends with: the program's report, the line naming the SDL 1.2
# library the run loaded, its exit status, and the script's one line pointing
# to the demo after a run that found no pad, or the one saying what is missing
# after a start with no display. Run on classic SDL 1.2 (the unpacked
# library's lib/ first on LD_LIBRARY_PATH, as a classic run has it), the line
# must name that library, and it builds into <scratch build dir>-classic.
# Usage: check_run_script.sh <source dir> <scratch build dir> <unpacked classic SDL dir>
set -u
source_dir=$1 build_dir=$2 classic=$3
case ${LD_LIBRARY_PATH:-} in
    "$classic/lib" | "$classic/lib":*) build_dir=$build_dir-classic ;;
    *) classic='' ;;
esac
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch

pointer="No pad at hand? scripts/demo.sh runs the monitor with two virtual pads."
no_display="padwatch: no display: the monitor needs a desktop session (X11 or Wayland); without one, scripts/demo.sh in padwatch's source tree shows it with virtual pads"
# The libraries the loader picks without the run, and their versions as Debian's packages of
# them give them (the script reads them from the files): on the classic one, the file in its
# folder and the version of the package it was unpacked from.
resolved() { readlink -f "$(/sbin/ldconfig -p | sed -n "s/.*$1 (libc6,x86-64) => //p" | head -n1)"; }
# upstream <file>: the upstream version of the package holding it, its Debian repacking dropped.
upstream() {
    dpkg-query -W -f '${source:Upstream-Version}' "$(dpkg-query -S "$1" | sed -n '1s/:.*//p')" | sed 's/[+~].*//'
}
if [ -n "$classic" ]; then
    version=$(sed -n 's/^Package: libsdl1.2debian Version: \([0-9.]*\).*/\1/p' "$classic/versions")
    library="classic SDL $version, $(readlink -f "$classic/lib/libSDL-1.2.so.0")"
else
    sdl12=$(resolved 'libSDL-1\.2\.so\.0') sdl2=$(resolved 'libSDL2-2\.0\.so\.0')
    if [ "$(dpkg-query -W -f '${source:Package}' "$(dpkg-query -S "$sdl2" | sed -n '1s/:.*//p')")" = sdl2-compat ]; then
        below="sdl2-compat $(upstream "$sdl2"), on SDL3 $(upstream "$(resolved 'libSDL3\.so\.0')")"
    else
        below="SDL2 $(upstream "$sdl2")"
    fi
    library="sdl12-compat $(upstream "$sdl12"), on $below, $sdl12"
fi
said="SDL 1.2 library of this run: $library (*"

# (No pad here means none on the machine: the program finds none with no preload. With no display,
# classic SDL 1.2 tries libcaca in the terminal, whose slang ends the process where TERM names no
# terminal: the case has a terminal's TERM, as a user at one does.)
# case | status | standard error, lines joined by "/" | environment
while IFS='|' read -r name want report case_vars; do
    # shellcheck disable=SC2086  # the variables are split on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER BUILD_DIR="$build_dir" SDL_AUDIODRIVER=dummy $case_vars \
        "$source_dir/scripts/run.sh" </dev/null >"$work/$name.out" 2>"$work/$name.err"
    status=$?
    [ "$status" -eq "$want" ] || fail "$name: exit status $status, expected $want"
    # shellcheck disable=SC2254  # the report holds the library line's pattern
    case $(tr '\n' / <"$work/$name.err") in
        $report/) ;;
        *) fail "$name: standard error differs from \"$report\":
$(cat "$work/$name.err")" ;;
    esac
done <<CASES
no_pad|2|No joysticks available./$said/$pointer|SDL_VIDEODRIVER=dummy
no_sdl|255|Can't init SDL!/$said|SDL_VIDEODRIVER=no-such-driver
no_display|255|*Can't init SDL!/$no_display/$said|TERM=xterm
CASES

verdict "run script ok"
