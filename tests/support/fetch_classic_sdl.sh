#!/usr/bin/env bash
# Unpacks Debian's classic SDL 1.2 (libsdl1.2debian 1.2.15) and the libraries it needs beyond the
# sdl12-compat set-up into DIR, never installing them. From Debian 13 on, libsdl1.2debian is
# sdl12-compat: classic SDL 1.2 then comes from Debian 12 (bookworm), the last release with it,
# through a private apt state in the scratch folder (the machine's apt is left as it is). Fails
# rather than unpack anything but classic SDL 1.2:
#   fetch_classic_sdl.sh DIR
# DIR/lib is then the folder for LD_LIBRARY_PATH (it swaps the SDL under SDL_image too);
# DIR/versions names the packages. Does nothing when DIR already holds them.
set -euo pipefail
dir=$(realpath -m "$1")
# Classic SDL 1.2.15's file is libSDL-1.2.so.0.11.4; sdl12-compat's libSDL-1.2.so.1.2.N.
is_classic_file() { [[ $(readlink -f "$1") == */libSDL-1.2.so.0.* ]]; }
if is_classic_file "$dir/lib/libSDL-1.2.so.0" && [ -e "$dir/lib/libcaca.so.0" ]; then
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
# classic_from_bookworm: replaces the downloaded libsdl1.2debian with bookworm's.
classic_from_bookworm() {
  local apt=$work/apt uri
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
  uri=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri:-http://deb.debian.org/debian} bookworm main" \
    >"$apt/sources.list"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Dir::State::status=/dev/null
    -o APT::Sandbox::User=root -o Acquire::Languages=none)
  rm -f "$work"/libsdl1.2debian_*.deb
  apt-get "${options[@]}" update >>"$work/apt.log" 2>&1 &&
    (cd "$work" && apt-get "${options[@]}" download libsdl1.2debian/bookworm >>"$work/apt.log" 2>&1)
}
classic_version() { dpkg-deb -f "$work"/libsdl1.2debian_*.deb Version; }
# sdl12-compat's versions are 1.2.50 and later; classic ended at 1.2.15.
is_classic() { dpkg --compare-versions "$(classic_version)" lt 1.2.50; }
if ! is_classic; then
  echo "this release's libsdl1.2debian is sdl12-compat $(classic_version): taking classic SDL 1.2 from bookworm" >&2
  if ! classic_from_bookworm || ! is_classic; then
    cat "$work/apt.log" >&2
    echo "can't get classic SDL 1.2 from bookworm: the classic runs would be sdl12-compat's" >&2
    exit 1
  fi
fi
for deb in "$work"/*.deb; do
  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb -f "$deb" Package Version | paste -sd ' ' >>"$work/versions"
done
found=$(find "$work/root" -name libSDL-1.2.so.0 -print -quit)
[ -n "$found" ] || { echo "libsdl1.2debian holds no libSDL-1.2.so.0" >&2; exit 1; }
is_classic_file "$found" || { echo "$(readlink -f "$found") is no classic SDL 1.2" >&2; exit 1; }
ln -s "$(dirname "${found#"$work"/}")" "$work/lib"
rm -rf "$work"/*.deb "$work/apt.log" "$work/apt"
rm -rf "$dir"
mv "$work" "$dir"
trap - EXIT
