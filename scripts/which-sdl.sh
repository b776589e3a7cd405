#!/usr/bin/env bash
# Runs a command, then prints one line on standard error naming the SDL 1.2 library its
# programs loaded, as the dynamic loader of each process reported it (LD_DEBUG), so the line
# says what the run used rather than what is installed. Exits with the command's status.
# Usage: which-sdl.sh <command> [<argument>...]
set -uo pipefail
notes=$(mktemp -d)
trap 'rm -rf "$notes"' EXIT
status=0
LD_DEBUG=libs LD_DEBUG_OUTPUT=$notes/ld "$@" || status=$?

# The loader writes one file per process, ld.<pid>, with a "calling init: <path>" line for every
# library it starts, those opened later with dlopen (SDL2 under sdl12-compat) included.
loaded() { cat "$notes"/ld.* 2>/dev/null | sed -n 's/.*calling init: //p' | grep -m1 "/$1" ; }
library=$(loaded 'libSDL-1\.2\.so')
if [ -z "$library" ]; then
    echo "SDL 1.2 library of this run: none was loaded" >&2
    exit "$status"
fi
file=$(readlink -f "$library")
if [ -n "$(loaded 'libSDL2-2\.0\.so')" ]; then
    kind="sdl12-compat, on SDL2"
else
    kind="classic SDL 1.2"
fi
package=$(dpkg-query -S "$file" 2>/dev/null | sed -n '1s/:.*//p')
if [ -n "$package" ]; then
    version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null)
    echo "SDL 1.2 library of this run: $kind, $file (package $package $version)" >&2
else
    echo "SDL 1.2 library of this run: $kind, $file (no Debian package's)" >&2
fi
exit "$status"
