#!/usr/bin/env bash
# Tries the README's commands as a newcomer meets them, on a fresh Debian 12: each case in a root
# of its own (mmdebstrap --variant=minbase, the machine's apt sources), the tree copied in, the
# commands run under chroot as root, and the package built as a user. Writes what it saw into
# build/fresh-root/: a table (fresh-root.md) of the packages installed before and after each
# step, how much the root grew, how long the step took, the SDL 1.2 library the run named and how
# it ended, and each step's full output (<case>.log). The cases run side by side. Copy the table
# over docs/fresh-root.md to commit new figures.
#   scripts/fresh-root.sh [run] [demo] [test] [package]     (as root; all four by default)
# run: scripts/run.sh, on an Xvfb of this machine; demo: scripts/demo.sh with no display (it
# records); test: scripts/test.sh (FRESH_ROOT_CPUS, a taskset list, bounds its cores); package:
# the package commands of docs/install.md, then their undo, which must give back the package list
# the root started with.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(run demo test package)
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: making roots needs root" >&2; exit 1; }
for tool in mmdebstrap Xvfb; do
  command -v "$tool" >/dev/null || { echo "fresh-root.sh: $tool is missing" >&2; exit 1; }
done
out=$tree/build/fresh-root
mkdir -p "$out"
rm -f "$out"/*.rows "$out"/*.log
sources=
for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
  [ -s "$candidate" ] && { sources=$candidate; break; }
done
# A machine whose apt takes Release files past their Valid-Until (a snapshot mirror's) gives its
# roots the same setting, or their apt refuses the mirror.
apt_options=()
[ "$(apt-config shell v Acquire::Check-Valid-Until 2>/dev/null)" != "v='false'" ] ||
  apt_options=(--aptopt='Acquire::Check-Valid-Until "false"')
work=$(mktemp -d /var/tmp/padwatch-fresh-root.XXXXXX)
xvfb_pid=
# shellcheck disable=SC2317,SC2329  # run by the EXIT trap
cleanup() {
  for mounted in "$work"/*/dev/pts "$work"/*/proc; do
    mountpoint -q "$mounted" 2>/dev/null && umount -l "$mounted"
  done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display for the run case; a chroot reaches it through the server's abstract socket.
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do grep -qs . "$work/display" && break; sleep 0.1; done
display=:$(head -n1 "$work/display")

in_root() {
  local root=$1
  shift
  chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
}
installed() { in_root "$1" dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }
megabytes() { du -sxm "$1" | cut -f1; }

# step <case> <root> <what> <command line>: runs the line in the root under bash, its output into
# the case's log, and adds a row: the step, packages before -> after, MB the root grew, seconds,
# the SDL 1.2 library the output named, the exit status and the output's last line (or the
# test totals).
step() {
  local name=$1 root=$2 what=$3 line=$4 before after grew start seconds status=0 log
  log=$out/$name.log
  before=$(installed "$root")
  grew=$(megabytes "$root")
  printf '\n$ %s\n' "$line" >>"$log"
  start=$(date +%s%N)
  in_root "$root" bash -c "$line" >>"$log.step" 2>&1 </dev/null || status=$?
  seconds=$((($(date +%s%N) - start + 500000000) / 1000000000))
  cat "$log.step" >>"$log"
  after=$(installed "$root")
  grew=$(($(megabytes "$root") - grew))
  library=$(sed -n 's/^SDL 1.2 library of this run: //p' "$log.step" | tail -n1)
  # The test summary's totals where there are some, else the last line.
  last=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log.step" | tail -n1)
  [ -n "$last" ] || last=$(grep -v '^\s*$' "$log.step" | tail -n1 | cut -c1-100)
  rm -f "$log.step"
  printf '| %s | `%s` | %s → %s | %s | %s s | %s | %s: %s |\n' "$name" "${what//|/\\|}" "$before" "$after" \
    "$grew MB" "$seconds" "${library:--}" "$status" "${last//|/\\|}" >>"$out/$name.rows"
  return "$status"
}

make_root() {
  local root=$work/$1
  # shellcheck disable=SC2086  # no sources file: mmdebstrap's own default mirror
  mmdebstrap --variant=minbase --mode=root "${apt_options[@]}" bookworm "$root" $sources >"$work/$1.mmdebstrap.log" 2>&1 ||
    { cat "$work/$1.mmdebstrap.log" >&2; return 1; }
  mount -t proc proc "$root/proc"
  mkdir -p "$root$2"
  tar -C "$tree" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
    tar -C "$root$2" -xf -
}

run_case() {
  local name=$1 root=$work/$1
  case $name in
    run)
      make_root run /root/padwatch
      step run "$root" "scripts/run.sh" "cd /root/padwatch && DISPLAY=$display scripts/run.sh" || true ;;
    demo)
      make_root demo /root/padwatch
      step demo "$root" "scripts/demo.sh" "cd /root/padwatch && scripts/demo.sh" || true ;;
    test)
      make_root test /root/padwatch
      # Its tests run the program on terminals too.
      mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
      local bound=()
      [ -z "${FRESH_ROOT_CPUS:-}" ] || bound=(taskset -c "$FRESH_ROOT_CPUS")
      in_root() {
        local r=$1
        shift
        "${bound[@]}" chroot "$r" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
          HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
      }
      step test "$root" "scripts/test.sh" "cd /root/padwatch && scripts/test.sh" || true ;;
    package)
      local src=/home/builder/padwatch
      make_root package "$src"
      in_root "$root" useradd --create-home builder
      in_root "$root" chown -R builder: /home/builder
      # The commands of docs/install.md, as root, and the build as the user.
      # shellcheck disable=SC2015  # a failed step is recorded by step itself; the rest is skipped
      step package "$root" 'dpkg --get-selections >~/packages-before.txt' \
        'dpkg --get-selections >~/packages-before.txt' &&
        step package "$root" "apt-get update && apt-get build-dep ./" \
          "cd $src && apt-get update && apt-get build-dep -y ./" &&
        step package "$root" "dpkg-buildpackage -us -uc -b" \
          "cd $src && runuser -u builder -- dpkg-buildpackage -us -uc -b" &&
        step package "$root" "apt-get install ../padwatch_1.0_amd64.deb" \
          "cd $src && apt-get install -y ../padwatch_1.0_amd64.deb" &&
        { step package "$root" "padwatch (no pad)" "DISPLAY=$display $src/scripts/which-sdl.sh padwatch" || true; } &&
        step package "$root" 'apt-get purge $(dpkg --get-selections | grep -vxFf ~/packages-before.txt | cut -f1)' \
          'apt-get purge -y $(dpkg --get-selections | grep -vxFf ~/packages-before.txt | cut -f1)' || true
      if in_root "$root" bash -c 'dpkg --get-selections | cmp -s ~/packages-before.txt -'; then
        echo "| package | the package list after the undo | | | | | the same as before |" >>"$out/package.rows"
      else
        echo "| package | the package list after the undo | | | | | DIFFERS: $(in_root "$root" bash -c \
          'dpkg --get-selections | diff ~/packages-before.txt - | grep "^[<>]" | head -n 5 | tr "\n\t" "; "') |" \
          >>"$out/package.rows"
      fi ;;
    *) echo "fresh-root.sh: unknown case $name" >&2; return 1 ;;
  esac
}

started=$(date -u '+%Y-%m-%d %H:%M UTC')
for name in "${cases[@]}"; do
  run_case "$name" >"$work/$name.case.log" 2>&1 &
  echo $! >"$work/$name.pid"
done
failed=0
for name in "${cases[@]}"; do
  wait "$(cat "$work/$name.pid")" || { failed=1; cat "$work/$name.case.log" >&2; }
done

{
  echo "# Fresh Debian 12 roots, measured"
  echo
  echo "Fresh Debian 12 roots (mmdebstrap --variant=minbase bookworm), started $started on a machine"
  echo "of $(nproc) cores${FRESH_ROOT_CPUS:+ (the test case on cores $FRESH_ROOT_CPUS)}, the cases ${cases[*]}"
  echo "side by side; written by scripts/fresh-root.sh (see [install.md](install.md#fresh-roots)), whose"
  echo "build/fresh-root/ also holds each case's full output. Times include the downloads from the"
  echo "Debian mirror; the root's growth includes apt's downloaded packages and lists."
  echo
  echo "| case | command | packages installed, before → after | the root grew by | time | SDL 1.2 library | exit status: last line |"
  echo "|---|---|---|---|---|---|---|"
  for name in "${cases[@]}"; do cat "$out/$name.rows" 2>/dev/null || echo "| $name | (no row: see above) | | | | | |"; done
} >"$out/fresh-root.md"
cat "$out/fresh-root.md"
exit "$failed"
