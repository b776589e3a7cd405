#!/usr/bin/env bash
# Makes a fresh minimal Debian root as a new machine would have it, ready for chroot: the root
# bound on itself (the tests' private mount namespaces need a mount point), /proc, and a
# /dev/pts of its own (the tests' virtual pads and terminals need pseudo-terminals). Its apt
# sources are this machine's, the suites renamed to the release asked for; with none found,
# mmdebstrap's own default mirror. --remove unmounts all of that and removes the root.
# Usage: scripts/make-root.sh <release> <dir>        (as root; release: bookworm or trixie)
#        scripts/make-root.sh --remove <dir>
set -euo pipefail
[ $# -eq 2 ] || { echo "Usage: scripts/make-root.sh <release> <dir> | --remove <dir>" >&2; exit 64; }
[ "$(id -u)" -eq 0 ] || { echo "make-root.sh: making roots needs root" >&2; exit 1; }
release=$1
root=$(realpath -m "$2")

mounted_under() { awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts; }

if [ "$release" = --remove ]; then
  for mount in "$root/dev/pts" "$root/proc" "$root"; do
    if mountpoint -q "$mount"; then umount "$mount"; fi
  done
  left=$(mounted_under)
  # Never remove a root that still has something mounted in it.
  [ -z "$left" ] || { echo "make-root.sh: still mounted, $root kept: $left" >&2; exit 1; }
  rm -rf "$root"
  exit 0
fi

command -v mmdebstrap >/dev/null || { echo "make-root.sh: mmdebstrap is missing (apt-get install mmdebstrap)" >&2; exit 1; }
[ ! -e "$root" ] || [ -z "$(ls -A "$root")" ] || { echo "make-root.sh: $root exists and is not empty" >&2; exit 1; }
ours=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
sources=()
# (A root made by mmdebstrap has its sources under another name: 0000<name>.sources.)
for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
  [ -s "$candidate" ] || continue
  # A deb822 file keeps its .sources name: that is how mmdebstrap tells the two formats apart.
  suffix=.list
  case $candidate in *.sources) suffix=.sources ;; esac
  renamed=$(mktemp -d /tmp/make-root.XXXXXX)/debian$suffix
  trap 'rm -rf "${renamed%/*}"' EXIT
  sed "s/\<${ours:-none}\>/$release/g" "$candidate" >"$renamed"
  sources=("$renamed")
  break
done
# A machine whose apt takes Release files past their Valid-Until (a snapshot mirror's) gives its
# roots the same setting, or their apt refuses the mirror.
apt_options=()
[ "$(apt-config shell v Acquire::Check-Valid-Until 2>/dev/null)" != "v='false'" ] ||
  apt_options=(--aptopt='Acquire::Check-Valid-Until "false"')
mmdebstrap --variant=minbase --mode=root "${apt_options[@]}" "$release" "$root" "${sources[@]}"
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mkdir -p "$root/dev/pts"
mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
