#!/usr/bin/env bash
# Tries the README's commands as a newcomer meets them, on fresh Debian 12 and 13: each case in a
# root of its own (scripts/make-root.sh: mmdebstrap --variant=minbase, the machine's apt sources),
# the tree copied in, the commands run under chroot as root, and the package built as a user.
# Writes what it saw into build/fresh-root/<release>/: a table (fresh-root.md) of the packages
# installed before and after each step, how much the root grew, how long the step took, the
# SDL 1.2 library the run named and how it ended, the test summary, and each step's full output
# (<case>.log). All cases of all releases run side by side, but the test cases one after another. Then build/fresh-root/figures.md
# gathers the tables with the commit and date of the run; a full run (no release or case named)
# writes it over docs/figures.md, the page the docs point to for these figures.
#   scripts/fresh-root.sh [--release bookworm|trixie]... [run] [demo] [test] [package]
# As root; both releases and all four cases by default. run: scripts/run.sh, on an Xvfb of this
# machine, then with no display; demo: scripts/demo.sh with no display (it records); test: scripts/test.sh
# (FRESH_ROOT_CPUS, a taskset list, bounds its cores); package: the package commands of
# docs/install.md, then their undo, which must give back the package list the root started with.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
releases=() cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --release) releases+=("$2"); shift 2 ;;
    *) cases+=("$1"); shift ;;
  esac
done
full=no
[ ${#releases[@]} -gt 0 ] || [ ${#cases[@]} -gt 0 ] || full=yes
[ ${#releases[@]} -gt 0 ] || releases=(bookworm trixie)
[ ${#cases[@]} -gt 0 ] || cases=(run demo test package)
for release in "${releases[@]}"; do
  case $release in bookworm | trixie) ;; *) echo "fresh-root.sh: unknown release $release" >&2; exit 64 ;; esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: making roots needs root" >&2; exit 1; }
for tool in mmdebstrap Xvfb; do
  command -v "$tool" >/dev/null || { echo "fresh-root.sh: $tool is missing" >&2; exit 1; }
done
top=$tree/build/fresh-root
for release in "${releases[@]}"; do
  mkdir -p "$top/$release"
  rm -f "$top/$release"/*.rows "$top/$release"/*.log "$top/$release"/*.summary
done
number() { case $1 in bookworm) echo 12 ;; trixie) echo 13 ;; esac; }
work=$(mktemp -d /var/tmp/padwatch-fresh-root.XXXXXX)
xvfb_pid=
# shellcheck disable=SC2317,SC2329  # run by the EXIT trap
cleanup() {
  local root kept=no
  for root in "$work"/*/*/; do
    [ -d "$root" ] || continue
    scripts/make-root.sh --remove "$root" || kept=yes
  done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  # A root that could not be unmounted stays, with the work folder.
  [ "$kept" = yes ] || rm -rf "$work"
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
# the SDL 1.2 library the output named, the exit status and the output's last other line (or
# the test totals).
step() {
  local name=$1 root=$2 what=$3 line=$4 before after grew start seconds status=0 log
  log=$out/$name.log
  before=$(installed "$root")
  grew=$(megabytes "$root")
  printf '\n$ %s\n' "$line" >>"$log"
  start=$(date +%s%N)
  in_root "$root" bash -c "$line" >>"$log.step" 2>&1 </dev/null || status=$?
  seconds=$((($(date +%s%N) - start + 500000000) / 1000000000))
  # (A terminal's line ends.)
  sed -i 's/\r$//' "$log.step"
  cat "$log.step" >>"$log"
  after=$(installed "$root")
  grew=$(($(megabytes "$root") - grew))
  library=$(sed -n 's/^SDL 1.2 library of this run: //p' "$log.step" | tail -n1)
  # The test summary's totals where there are some, else the last line but the library's.
  last=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log.step" | tail -n1)
  [ -n "$last" ] || last=$(grep -v -e '^\s*$' -e '^SDL 1.2 library of this run: ' "$log.step" | tail -n1 | cut -c1-170)
  rm -f "$log.step"
  printf '| %s | `%s` | %s → %s | %s | %s s | %s | %s: %s |\n' "$name" "${what//|/\\|}" "$before" "$after" \
    "$grew MB" "$seconds" "${library:--}" "$status" "${last//|/\\|}" >>"$out/$name.rows"
  return "$status"
}

# make_root <release> <case> <folder of the tree in the root>
make_root() {
  local root=$work/$1/$2
  mkdir -p "$work/$1"
  scripts/make-root.sh "$1" "$root" >"$work/$1/$2.make-root.log" 2>&1 ||
    { cat "$work/$1/$2.make-root.log" >&2; return 1; }
  mkdir -p "$root$3"
  tar -C "$tree" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
    tar -C "$root$3" -xf -
}

run_case() {
  local release=$1 name=$2 root=$work/$1/$2
  out=$top/$release
  case $name in
    run)
      make_root "$release" run /root/padwatch
      local line="cd /root/padwatch && DISPLAY=$display scripts/run.sh" status=0
      step run "$root" "scripts/run.sh" "$line" || status=$?
      # This machine's Xvfb refuses about one connection in 200 (then SDL can't start): once more,
      # in a row of its own.
      if [ "$status" -eq 255 ]; then
        step run "$root" "scripts/run.sh (once more)" "$line" || true
      fi
      # And as a newcomer without a desktop session meets it.
      step run "$root" "scripts/run.sh (no display)" "cd /root/padwatch && scripts/run.sh" || true ;;
    demo)
      make_root "$release" demo /root/padwatch
      step demo "$root" "scripts/demo.sh" "cd /root/padwatch && scripts/demo.sh" || true ;;
    test)
      make_root "$release" test /root/padwatch
      local bound=()
      [ -z "${FRESH_ROOT_CPUS:-}" ] || bound=(taskset -c "$FRESH_ROOT_CPUS")
      in_root() {
        local r=$1
        shift
        "${bound[@]}" chroot "$r" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
          HOME=/root TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
      }
      step test "$root" "scripts/test.sh" "cd /root/padwatch && scripts/test.sh" || true
      # The verdict's lines: per tree, all trees, and why each skipped test skipped.
      sed -n '/^Test summary$/,$p' "$out/test.log" | sed '/^$ /,$d' >"$out/test.summary" ;;
    package)
      local src=/home/builder/padwatch
      make_root "$release" package "$src"
      in_root "$root" useradd --create-home builder
      in_root "$root" chown -R builder: /home/builder
      # The commands of docs/install.md, as root, and the build as the user; padwatch from a
      # terminal, as a newcomer types it (without one it would show its failure in a window).
      # shellcheck disable=SC2015  # a failed step is recorded by step itself; the rest is skipped
      step package "$root" 'dpkg --get-selections >~/packages-before.txt' \
        'dpkg --get-selections >~/packages-before.txt' &&
        step package "$root" "apt-get update && apt-get build-dep ./" \
          "cd $src && apt-get update && apt-get build-dep -y ./" &&
        step package "$root" "dpkg-buildpackage -us -uc -b" \
          "cd $src && runuser -u builder -- dpkg-buildpackage -us -uc -b" &&
        step package "$root" "apt-get install ../padwatch_1.0_amd64.deb" \
          "cd $src && apt-get install -y ../padwatch_1.0_amd64.deb" &&
        { step package "$root" "padwatch (no pad)" \
          "DISPLAY=$display script -qec '$src/scripts/which-sdl.sh padwatch' /dev/null" || true; } &&
        step package "$root" 'apt-get purge $(dpkg --get-selections | grep -vxFf ~/packages-before.txt | cut -f1)' \
          'apt-get purge -y $(dpkg --get-selections | grep -vxFf ~/packages-before.txt | cut -f1)' &&
        step package "$root" "apt-get clean" "apt-get clean" || true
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
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] || commit="$commit with uncommitted changes"
# The test cases one after another, so that two suites don't time each other out.
previous=
for release in "${releases[@]}"; do
  for name in "${cases[@]}"; do
    if [ "$name" = test ]; then
      (
        [ -z "$previous" ] || while kill -0 "$previous" 2>/dev/null; do sleep 5; done
        run_case "$release" "$name"
      ) >"$work/$release.$name.case.log" 2>&1 &
      previous=$!
    else
      run_case "$release" "$name" >"$work/$release.$name.case.log" 2>&1 &
    fi
    echo $! >"$work/$release.$name.pid"
  done
done
failed=0
for release in "${releases[@]}"; do
  for name in "${cases[@]}"; do
    wait "$(cat "$work/$release.$name.pid")" || { failed=1; cat "$work/$release.$name.case.log" >&2; }
  done
done

cores_note=${FRESH_ROOT_CPUS:+ (the test cases on cores $FRESH_ROOT_CPUS)}
{
  echo "# Figures, measured in fresh roots"
  echo
  echo "Written by \`scripts/fresh-root.sh\` (see [install.md](install.md#fresh-roots)) from one run, started"
  echo "$started at commit $commit, on a machine of $(nproc) cores$cores_note: the cases"
  echo "${cases[*]} of each release side by side, the test cases one after the other. Do not edit"
  echo "it by hand: run the script again. Times include the downloads from the Debian mirror; the"
  echo "root's growth includes apt's downloaded packages and lists. Package counts are those"
  echo "\`dpkg-query\` lists as installed."
  for release in "${releases[@]}"; do
    out=$top/$release
    echo
    echo "## Debian $(number "$release")"
    echo
    echo "A fresh root: \`scripts/make-root.sh $release DIR\` (mmdebstrap --variant=minbase $release)."
    echo
    echo "| case | command | packages installed, before → after | the root grew by | time | SDL 1.2 library | exit status: last line |"
    echo "|---|---|---|---|---|---|---|"
    for name in "${cases[@]}"; do cat "$out/$name.rows" 2>/dev/null || echo "| $name | (no row: the case failed) | | | | | |"; done
    if [ -s "$out/test.summary" ]; then
      echo
      echo "The test summary of \`scripts/test.sh\` on Debian $(number "$release"):"
      echo
      echo '```text'
      cat "$out/test.summary"
      echo '```'
    fi
  done
} >"$top/figures.md"
[ "$full" = no ] || [ "$failed" -ne 0 ] || cp "$top/figures.md" docs/figures.md
cat "$top/figures.md"
exit "$failed"
