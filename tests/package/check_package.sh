#!/bin/sh
# The source package the way a new user and Debian's CI meet it, in fresh roots of
# the machine's own Debian release (12 or 13): in one, `apt-get build-dep ./` and
# `dpkg-buildpackage -us -uc -b` as a normal user, then the undo of docs/install.md; in
# another, untouched, autopkgtest runs debian/tests on the .deb
# built there; then padwatch is purged and nothing of it may stay. The .deb must
# equal the one built here (by package.build) when both builds had the same
# build dependencies; with PACKAGE_BUILD_ROOTS=2 it is built in two roots, which
# must give identical files.
# Usage: check_package.sh <source tree> <folder of package.build's files>
# Exit status 77: it can't run here (not root, no mmdebstrap or autopkgtest, no network).
set -u
source_dir=$1 host_dir=$2
builds=${PACKAGE_BUILD_ROOTS:-1}
skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "making roots with mmdebstrap and chroot needs root"
for tool in mmdebstrap autopkgtest; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version) || exit 1
arch=$(dpkg --print-architecture)
deb=padwatch_${version}_$arch.deb

# The machine's own release and apt sources, as a fresh install of it would have them.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# Unstable names the next release (forky) there, which is testing; its own suite is sid.
case $(cat /etc/debian_version 2>/dev/null) in */sid) release=sid ;; esac
[ -n "$release" ] || skip "/etc/os-release names no release (VERSION_CODENAME) to make roots of"
# A machine whose apt takes Release files past their Valid-Until (a snapshot mirror's) gives its
# roots the same setting, or their apt refuses the mirror.
valid_until=
# shellcheck disable=SC2089  # the quotes are apt's own
[ "$(apt-config shell v Acquire::Check-Valid-Until 2>/dev/null)" != "v='false'" ] ||
    valid_until='Acquire::Check-Valid-Until "false"'

sources=
for candidate in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    [ -s "$candidate" ] && { sources=$candidate; break; }
done

# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch
roots=
cleanup() {
    for root in $roots; do
        mountpoint -q "$root/dev/pts" 2>/dev/null && umount "$root/dev/pts"
        mountpoint -q "$root/proc" 2>/dev/null && umount "$root/proc"
    done
    remove_scratch
}
trap cleanup EXIT
seconds() { date +%s; }
in_root() {
    root=$1
    shift
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

# The roots, made side by side: build-1.. and test.
names="test"
for n in $(seq "$builds"); do names="$names build-$n"; done
for name in $names; do
    # shellcheck disable=SC2086,SC2090  # no sources file: mmdebstrap's own default mirror; apt's quotes
    mmdebstrap --variant=minbase --mode=root ${valid_until:+"--aptopt=$valid_until"} "$release" "$work/$name" $sources >"$work/$name.mmdebstrap.log" 2>&1 &
    echo $! >"$work/$name.pid"
done
for name in $names; do
    wait "$(cat "$work/$name.pid")" && continue
    if grep -qiE "could not resolve|temporary failure resolving|failed to fetch|network is unreachable|connection (failed|timed out)" \
        "$work/$name.mmdebstrap.log"; then
        skip "no network to the apt mirror: $(grep -iE -m1 "resolv|fetch|unreachable|connection" "$work/$name.mmdebstrap.log")"
    fi
    cat "$work/$name.mmdebstrap.log" >&2
    echo "FAIL: mmdebstrap could not make the root $name" >&2
    exit 1
done
for name in $names; do
    mount -t proc proc "$work/$name/proc"
    # The test kit's pads are umockdev nodes, each backed by a pseudo-terminal.
    mkdir -p "$work/$name/dev/pts"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$work/$name/dev/pts"
    roots="$roots $work/$name"
done

# build ROOT: the README's commands, build-dep as root and the build as the user "builder", then
# its undo, which must give back the package list saved before.
build() {
    root=$1
    tree=/home/builder/padwatch-$version
    in_root "$root" useradd --create-home builder || return 1
    mkdir -p "$root$tree"
    tar -C "$source_dir" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
        tar -C "$root$tree" -xf -
    in_root "$root" chown -R builder: "$tree"
    in_root "$root" sh -c 'dpkg --get-selections >~/packages-before.txt' || return 1
    start=$(seconds)
    in_root "$root" sh -c "cd $tree && apt-get update -q && apt-get build-dep -y -q ./" >"$root.deps.log" 2>&1 ||
        { cat "$root.deps.log" >&2; return 1; }
    deps_done=$(seconds)
    in_root "$root" runuser -u builder -- sh -c "cd $tree && dpkg-buildpackage -us -uc -b" >"$root.build.log" 2>&1 ||
        { cat "$root.build.log" >&2; return 1; }
    echo "$((deps_done - start)) s for apt-get update and build-dep, $(($(seconds) - deps_done)) s for dpkg-buildpackage" \
        >"$root.times"
    # shellcheck disable=SC2016  # expanded in the root
    in_root "$root" sh -c 'apt-get purge -y -q $(dpkg --get-selections | grep -vxFf ~/packages-before.txt | cut -f1)' \
        >"$root.undo.log" 2>&1 || { cat "$root.undo.log" >&2; echo "FAIL: the undo failed" >&2; return 1; }
    in_root "$root" sh -c 'dpkg --get-selections | diff ~/packages-before.txt -' >"$root.undo.diff" ||
        { echo "FAIL: after the undo the package list differs from the one saved before:" >&2
          cat "$root.undo.diff" >&2; return 1; }
}
for n in $(seq "$builds"); do
    build "$work/build-$n" &
    echo $! >"$work/build-$n.pid"
done
# Meanwhile the test root gets its package lists, as a testbed has them.
in_root "$work/test" apt-get update -q >"$work/test.update.log" 2>&1 ||
    { cat "$work/test.update.log" >&2; fail "apt-get update in the test root failed"; }
for n in $(seq "$builds"); do
    wait "$(cat "$work/build-$n.pid")" || fail "the build in root build-$n failed"
    [ -f "$work/build-$n/home/builder/$deb" ] || fail "the build in root build-$n wrote no $deb"
done
[ "$failures" -eq 0 ] || exit 1
built=$work/build-1/home/builder
for n in $(seq "$builds"); do
    echo "build-$n: $(cat "$work/build-$n.times")"
    (cd "$work/build-$n/home/builder" && sha256sum ./*.deb | sed "s#\./#build-$n: #")
done

# Byte for byte: root against root, and the root's against this machine's build where every build
# dependency both had was at the same version (the .buildinfo files list them; a machine with more
# installed may list a few more, taken through alternatives).
for n in $(seq 2 "$builds"); do
    for file in "$built"/*.deb; do
        cmp -s "$file" "$work/build-$n/home/builder/$(basename "$file")" ||
            fail "$(basename "$file") differs between the roots build-1 and build-$n"
    done
done
build_deps() {
    sed -n '/^Installed-Build-Depends:/,/^[^ ]/s/^ \([^ ]*\) (= \([^)]*\)).*/\1 \2/p' "$1" | sort
}
if [ -f "$host_dir/$deb" ]; then
    build_deps "$host_dir"/padwatch_*.buildinfo >"$work/host.deps"
    build_deps "$built"/padwatch_*.buildinfo >"$work/root.deps"
    join "$work/host.deps" "$work/root.deps" | awk '$2 != $3 { print $1 " " $3 " (here " $2 ")" }' >"$work/changed.deps"
    if [ -s "$work/root.deps" ] && [ ! -s "$work/changed.deps" ]; then
        same=yes
        for file in "$built"/*.deb; do
            cmp -s "$file" "$host_dir/$(basename "$file")" && continue
            fail "$(basename "$file") from the fresh root differs from this machine's, with the same build dependencies"
            same=no
        done
        [ "$same" = no ] || echo "the fresh root's packages equal this machine's"
    else
        echo "NOTE: this machine's build is not compared: $(wc -l <"$work/changed.deps") of the fresh root's" \
            "$(wc -l <"$work/root.deps") build dependencies are at other versions here, such as" \
            "$(head -n 2 "$work/changed.deps" | tr '\n' ' ')"
    fi
fi

# autopkgtest in the untouched root, on the package built in the other one. A plain install
# there would take the classic SDL 1.2 and the recommended notifiers the launcher uses (simulated
# only, so the root stays untouched).
test_root=$work/test
cp "$built/$deb" "$test_root/tmp/"
in_root "$test_root" apt-get install -s "/tmp/$deb" >"$work/simulate.log" 2>&1
for package in libsdl1.2debian libnotify-bin x11-utils; do
    grep -q "^Inst $package " "$work/simulate.log" ||
        fail "apt would not install $package with padwatch: $(grep '^Inst' "$work/simulate.log")"
done
rm "$test_root/tmp/$deb"
start=$(seconds)
autopkgtest --summary="$work/summary" --output-dir="$work/autopkgtest" \
    "$built/$deb" "$built/padwatch-$version/" -- chroot "$test_root" >"$work/autopkgtest.log" 2>&1
status=$?
echo "autopkgtest: status $status in $(($(seconds) - start)) s"
cat "$work/summary"
# Status 2: some test skipped. Only pad-report-classic may, on a release whose libsdl1.2debian is
# sdl12-compat (it says so); any other skip fails.
if [ "$status" -eq 2 ] && ! grep -v -E '^pad-report-classic +SKIP|^[^ ]+ +PASS' "$work/summary" | grep -q .; then
    echo "autopkgtest: pad-report-classic skipped: this release has no classic SDL 1.2"
elif [ "$status" -ne 0 ]; then
    tail -n 60 "$work/autopkgtest.log" >&2
    for log in "$work"/autopkgtest/*-stderr; do
        [ -s "$log" ] && { echo "== ${log##*/}:"; tail -n 20 "$log"; } >&2
    done
    fail "autopkgtest failed with status $status"
fi

# Purged, nothing of it stays: no file, and none of its own folders.
in_root "$test_root" apt-get purge -y -q padwatch >"$work/purge.log" 2>&1 || fail "apt-get purge padwatch failed"
dpkg-deb -c "$built/$deb" | awk '{ print $6 }' | sed -e 's#^\./#/#' -e 's#/$##' >"$work/contents"
while IFS= read -r path; do
    case $path in
        /usr/share/padwatch | /usr/libexec/padwatch | /usr/share/doc/padwatch) ;;
        */*.*|/usr/bin/padwatch|/usr/libexec/padwatch/padwatch) ;;
        *) continue ;;   # shared folders such as /usr/share/man/man1
    esac
    [ ! -e "$test_root$path" ] || fail "left after purge: $path"
done <"$work/contents"
[ -s "$work/contents" ] || fail "could not list the package"

verdict "package ok: built as a user in a fresh root, autopkgtest passed, purged"
