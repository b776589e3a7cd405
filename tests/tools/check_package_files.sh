#!/bin/sh
# Checks the built package the way Debian does: lintian (no error, no warning),
# the desktop entry, the AppStream metadata and the man page as their own
# validators see them, and that every file lies under /usr.
# Usage: check_package_files.sh <package .deb>
# Exit status 77: a checker is missing.
set -u
deb=$1
for tool in lintian desktop-file-validate appstreamcli man; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian:
$(cat "$work/lintian")"

dpkg-deb -x "$deb" "$work/tree"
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

[ "$failures" -eq 0 ] && echo "package files ok"
[ "$failures" -eq 0 ]
