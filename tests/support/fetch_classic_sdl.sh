#!/usr/bin/env bash
# Unpacks Debian's classic SDL 1.2 (libsdl1.2debian) and the libraries it needs beyond the
# sdl12-compat set-up into DIR, never installing them:
#   fetch_classic_sdl.sh DIR
# DIR/lib is then the folder for LD_LIBRARY_PATH (it swaps the SDL under SDL_image too);
# DIR/versions names the packages. Does nothing when DIR already holds them.
set -euo pipefail
dir=$(realpath -m "$1")
if [ -e "$dir/lib/libSDL-1.2.so.0" ] && [ -e "$dir/lib/libcaca.so.0" ]; then
  exit 0
fi
mkdir -p "$(dirname "$dir")"
work=$(mktemp -d "$dir.new.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt's download user needs to write here.
chmod 755 "$work"
if ! (cd "$work" && apt-get download libsdl1.2debian libcaca0 libslang2 >"$work/apt.log" 2>&1); then
  cat "$work/apt.log" >&2
  echo "can't download classic SDL 1.2 (is 'apt-get update' done?)" >&2
  exit 1
fi
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb -f "$deb" Package Version | paste -sd ' ' >>"$work/versions"
done
found=$(find "$work/root" -name libSDL-1.2.so.0 -print -quit)
[ -n "$found" ] || { echo "libsdl1.2debian holds no libSDL-1.2.so.0" >&2; exit 1; }
ln -s "$(dirname "${found#"$work"/}")" "$work/lib"
rm -f "$work"/*.deb "$work/apt.log"
rm -rf "$dir"
mv "$work" "$dir"
trap - EXIT
