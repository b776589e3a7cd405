#!/bin/sh
# Checks what package.build made the way Debian does: lintian --pedantic -I on
# the .changes (source and both binary packages) with no tag at all, blhc on the
# build log (every hardening flag reached the compiler and the linker), the
# source package holding the tree without its build folders, the
# debug symbols package holding the program's build ID, the package holding
# exactly what `cmake --install` installed and only under /usr, and the desktop
# entry, the AppStream metadata and the man page as their own validators see them,
# and the guides the man page points to among the package's files.
# Usage: check_package_files.sh <package.build's folder>
# Exit status 77: a checker is missing.
set -u
out=$1
for tool in lintian blhc dh desktop-file-validate appstreamcli man readelf; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch
version=$(dpkg-parsechangelog -l "$out"/padwatch-*/debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb=$out/padwatch_${version}_$arch.deb
dbgsym=$out/padwatch-dbgsym_${version}_$arch.deb
changes=$out/padwatch_${version}_$arch.changes
for file in "$deb" "$dbgsym" "$changes"; do
    [ -f "$file" ] || { echo "FAIL: no $file" >&2; exit 1; }
done

# Standards-Version 4.6.2 is the newest Debian 12's lintian knows (a newer one is a warning there),
# and the policy the package was checked against; Debian 13's lintian calls it out of date (an
# information tag). That one tag is let through; every other fails.
suppress="out-of-date-standards-version"
# What Debian 12 needs, newer lintians (Debian unstable's) call redundant or old: its dpkg 1.21 builds
# as root (fakeroot) without Rules-Requires-Root: no, its lintian asks for the Priority field, and
# its debhelper's newest stable compat level is 13 (14 is experimental there, a warning). Those
# tags are let through where this lintian has them, the compat one only while the package is at 13.
for tag in redundant-rules-requires-root-no-field redundant-priority-optional-field; do
    lintian-explain-tags "$tag" >/dev/null 2>&1 && suppress="$suppress,$tag"
done
compat=$(sed -n 's/.*debhelper-compat (= \([0-9]*\)).*/\1/p' "$out"/padwatch-*/debian/control)
recommended=$(sed -n 's/^recommended=//p' /usr/share/lintian/data/debhelper/compat-level 2>/dev/null)
if [ "$compat" = 13 ] && [ "${recommended:-13}" -gt 13 ]; then
    suppress="$suppress,package-uses-old-debhelper-compat-version"
fi
if ! lintian --pedantic -I --fail-on error,warning,info,pedantic --suppress-tags "$suppress" \
    "$changes" >"$work/lintian" 2>"$work/lintian.err" ||
    [ -s "$work/lintian" ]; then
    fail "lintian --pedantic -I:
$(cat "$work/lintian" "$work/lintian.err")"
fi
blhc --bindnow "$out/build.log" >"$work/blhc" 2>&1 || fail "blhc:
$(head -n 20 "$work/blhc")"

tar -tf "$out/padwatch_$version.tar.xz" | grep -v '/$' | sort >"$work/source"
cmp -s "$work/source" "$out/source.list" || fail "the source package differs from the tree:
$(diff "$out/source.list" "$work/source")"

dpkg-deb -x "$deb" "$work/tree"
build_id=$(readelf -n "$work/tree/usr/libexec/padwatch/padwatch" | awk '$1 == "Build" && $2 == "ID:" { print $3 }')
rest=${build_id#??}
dpkg-deb -c "$dbgsym" | grep -q "\./usr/lib/debug/\.build-id/${build_id%"$rest"}/$rest\.debug$" ||
    fail "padwatch-dbgsym lacks the debug file of build ID ${build_id:-(none)}"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$work/packaged"
sort "$out"/padwatch-*/obj-*/install_manifest.txt >"$work/installed"
cmp -s "$work/packaged" "$work/installed" || fail "the package differs from what cmake --install installed:
$(diff "$work/installed" "$work/packaged")"
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v -e '^\./$' -e '^\./usr/')
[ -z "$outside" ] || fail "files outside /usr: $outside"

desktop-file-validate "$work/tree/usr/share/applications/padwatch.desktop" || fail "desktop-file-validate refuses the entry"
for metainfo in "$work"/tree/usr/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo" >"$work/appstream" 2>&1 || fail "appstreamcli validate:
$(cat "$work/appstream")"
done
# man --warnings writes groff's complaints to standard error.
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/tree/usr/share/man/man1/padwatch.1.gz" >/dev/null 2>"$work/man" ||
    fail "man can't render the page"
[ ! -s "$work/man" ] || fail "man warns: $(cat "$work/man")"
# The guides its SEE ALSO names are in the package, in the folder it names.
see_also=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$work/tree/usr/share/man/man1/padwatch.1.gz" 2>/dev/null |
    sed -n '/^SEE ALSO/,/^[A-Z]/p')
guides=$(printf '%s\n' "$see_also" | grep -oE '[a-z]+\.md\.gz' | sort -u)
[ -n "$guides" ] || fail "the man page's SEE ALSO names no guide: $see_also"
printf '%s\n' "$see_also" | grep -q '/usr/share/doc/padwatch/' || fail "the man page's SEE ALSO names no folder of guides"
for guide in $guides; do
    [ -s "$work/tree/usr/share/doc/padwatch/$guide" ] || fail "the man page points to $guide, which the package lacks"
done

verdict "package files ok: lintian and blhc clean, dbgsym $build_id"
