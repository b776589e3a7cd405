#!/usr/bin/env bash
# Runs a command, then prints one line on standard error naming the SDL 1.2 library its
# programs loaded and what it stands on (the SDL2 under sdl12-compat, and SDL3 where that SDL2 is
# sdl2-compat), with their versions, as the dynamic loader of each process reported them
# (LD_DEBUG), so the line says what the run used rather than what is installed:
#   SDL 1.2 library of this run: sdl12-compat 1.2.78, on sdl2-compat 2.32.74, on SDL3 3.4.18, <file> (package ...)
# Exits with the command's status.
# Usage: which-sdl.sh <command> [<argument>...]
set -uo pipefail
notes=$(mktemp -d)
trap 'rm -rf "$notes"' EXIT
status=0
LD_DEBUG=libs LD_DEBUG_OUTPUT=$notes/ld "$@" || status=$?

# The loader writes one file per process, ld.<pid>, with a "calling init: <path>" line for every
# library it starts, those opened later with dlopen (SDL2 under sdl12-compat, SDL3 under
# sdl2-compat) included.
loaded() { cat "$notes"/ld.* 2>/dev/null | sed -n 's/.*calling init: //p' | grep -m1 "/$1" ; }
library=$(loaded 'libSDL-1\.2\.so')
if [ -z "$library" ]; then
    echo "SDL 1.2 library of this run: none was loaded" >&2
    exit "$status"
fi
file=$(readlink -f "$library")
# The versions, from the files' names as each library's build names them: sdl12-compat
# libSDL-1.2.so.1.2.<patch>; classic SDL 1.2 by libtool, libSDL-1.2.so.0.<age>.<revision>, whose
# sum is its patch (0.11.4: 1.2.15); SDL2 libSDL2-2.0.so.0.<minor * 100>.<patch>; SDL3
# libSDL3.so.0.<minor>.<patch>.
version_of() {
    local name=${2##*/}
    case $1 in
        sdl12) [[ $name =~ \.so\.1\.2\.([0-9]+)$ ]] && echo "1.2.${BASH_REMATCH[1]}" ;;
        classic) [[ $name =~ \.so\.0\.([0-9]+)\.([0-9]+)$ ]] &&
            echo "1.2.$((BASH_REMATCH[1] + BASH_REMATCH[2]))" ;;
        sdl2) [[ $name =~ \.so\.0\.([0-9]+)00\.([0-9]+)$ ]] && echo "2.$((10#${BASH_REMATCH[1]})).${BASH_REMATCH[2]}" ;;
        sdl3) [[ $name =~ \.so\.0\.([0-9]+)\.([0-9]+)$ ]] && echo "3.${BASH_REMATCH[1]}.${BASH_REMATCH[2]}" ;;
    esac
}
# "<name> <version>", or the name alone where the file's name gives none.
named() {
    local version
    version=$(version_of "$2" "$3")
    echo "$1${version:+ $version}"
}
sdl2=$(loaded 'libSDL2-2\.0\.so')
sdl3=$(loaded 'libSDL3\.so')
if version=$(version_of sdl12 "$file") && [ -n "$version" ]; then
    kind="sdl12-compat $version"
    if [ -z "$sdl2" ]; then
        kind="$kind, without SDL2"
    elif [ -n "$sdl3" ]; then
        # An SDL2 over SDL3 is sdl2-compat.
        kind="$kind, on $(named sdl2-compat sdl2 "$(readlink -f "$sdl2")"), on $(named SDL3 sdl3 "$(readlink -f "$sdl3")")"
    else
        kind="$kind, on $(named SDL2 sdl2 "$(readlink -f "$sdl2")")"
    fi
else
    kind=$(named "classic SDL" classic "$file")
    [ "$kind" != "classic SDL" ] || kind="classic SDL 1.2"
fi
package=$(dpkg-query -S "$file" 2>/dev/null | sed -n '1s/:.*//p')
if [ -n "$package" ]; then
    version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null)
    echo "SDL 1.2 library of this run: $kind, $file (package $package $version)" >&2
else
    echo "SDL 1.2 library of this run: $kind, $file (no Debian package's)" >&2
fi
exit "$status"
