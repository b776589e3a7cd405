#!/bin/sh
# Checks what `cmake --install` put under a prefix, and that a staged install
# (DESTDIR) still names the final prefix.
# Usage: check_layout.sh <build dir> <pictures folder> <installed prefix> <cmake> <picture name>...
# (the names CMake reads from the program's own table)
set -u
build=$1 pictures=$2 prefix=$3 cmake=$4
shift 4
[ $# -gt 0 ] || { echo "usage: $0 <build dir> <pictures folder> <installed prefix> <cmake> <picture name>..." >&2; exit 2; }
picture_names=$*
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"

# Width and height from a PNG's IHDR, as "WxH".
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

check_tree() {  # <root on disk> <prefix the files must name>
    root=$1 named=$2
    for program in bin/padwatch libexec/padwatch/padwatch; do
        { [ -f "$root/$program" ] && [ -x "$root/$program" ]; } || fail "$program missing or not executable under $root"
    done
    [ "$(head -c4 "$root/libexec/padwatch/padwatch" | od -An -c | tr -d ' ')" = "177ELF" ] ||
        fail "libexec/padwatch/padwatch is not the compiled program"
    for picture in $picture_names; do
        cmp -s "$pictures/$picture" "$root/share/padwatch/$picture" || fail "share/padwatch/$picture differs from $pictures"
    done
    for size in 48 64 128; do
        icon=$root/share/icons/hicolor/${size}x$size/apps/padwatch.png
        if [ ! -f "$icon" ]; then
            fail "no ${size}x$size icon"
        elif [ "$(png_size "$icon")" != "${size}x$size" ]; then
            fail "${size}x$size icon is $(png_size "$icon")"
        fi
    done

    # The launcher's paths, read back by the shell itself, must name the final prefix.
    launcher=$root/bin/padwatch
    eval "$(grep -e '^data_dir=' -e '^program=' "$launcher")"
    [ "${data_dir:-}" = "$named/share/padwatch" ] || fail "launcher enters ${data_dir:-nothing}, not $named/share/padwatch"
    [ "${program:-}" = "$named/libexec/padwatch/padwatch" ] ||
        fail "launcher starts ${program:-nothing}, not $named/libexec/padwatch/padwatch"
    for elsewhere in "$build/padwatch'" "$pictures"; do
        ! grep -qF "$elsewhere" "$launcher" || fail "launcher names $elsewhere"
    done

    desktop=$root/share/applications/padwatch.desktop
    [ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "desktop entry lacks its group header"
    for line in "Type=Application" "Icon=padwatch" "Terminal=false" "StartupWMClass=padwatch"; do
        grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
    done
    # Exec as a desktop would read it: the string's escapes first, then the quoted argument's.
    exec_path=$(sed -n 's/^Exec=//p' "$desktop" | sed -e 's/\\\\/\\/g' -e 's/^"\(.*\)"$/\1/' -e 's/\\\(.\)/\1/g')
    [ "$exec_path" = "$named/bin/padwatch" ] || fail "desktop entry runs $exec_path, not $named/bin/padwatch"
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
    fi
}

check_tree "$prefix" "$prefix"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if DESTDIR=$stage/root "$cmake" --install "$build" --prefix /opt/padwatch-staged >/dev/null; then
    check_tree "$stage/root/opt/padwatch-staged" /opt/padwatch-staged
    ! grep -rqF "$stage" "$stage/root" || fail "a staged file names the staging folder"
    # Everything installed is listed (without DESTDIR), so it can be removed again.
    unlisted=$(find "$stage/root" -type f | while IFS= read -r file; do
        grep -qxF "${file#"$stage/root"}" "$build/install_manifest.txt" || printf '%s\n' "$file"
    done)
    [ -z "$unlisted" ] || fail "not in install_manifest.txt: $unlisted"
else
    fail "staged install failed"
fi

verdict "layout ok"
