#!/bin/sh
# Runs the prefix undo of docs/install.md as written (the code block after its
# "<!-- recipe: prefix-undo -->" line) on an install under a scratch prefix, for
# /usr/local and without sudo, and checks that nothing of padwatch is left there
# and nothing else went. The build tree's install_manifest.txt is put back after.
# Usage: check_prefix_undo.sh <source dir> <build dir> <cmake> [<page>]
set -u
source_dir=$1 build_dir=$2 cmake=$3 page=${4:-$1/docs/install.md}
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
make_scratch
manifest=$build_dir/install_manifest.txt
[ ! -f "$manifest" ] || cp "$manifest" "$work/manifest.saved"
trap 'if [ -f "$work/manifest.saved" ]; then cp "$work/manifest.saved" "$manifest"; fi; remove_scratch' EXIT

# The block's lines: indented ones after the marker, up to the first line of text after them.
awk '/^<!-- recipe: prefix-undo -->$/ { on = 1; next }
     on && /^    / { sub(/^    /, ""); print; seen = 1; next }
     on && seen && !/^[ \t]*$/ { exit }' "$page" >"$work/recipe"
[ -s "$work/recipe" ] || { fail "$page has no prefix-undo recipe"; verdict ""; exit 1; }

prefix=$work/usr/local
# Folders a fresh /usr/local has before anything is installed: the undo must leave them.
mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/applications" "$prefix/libexec"
find "$prefix" | sort >"$work/before"
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { fail "cmake --install failed: $(tail -n 5 "$work/install.log")"; }
find "$prefix" -name '*padwatch*' | grep -q . || fail "nothing of padwatch was installed under $prefix"

sed -e 's/^sudo //' -e "s#/usr/local#$prefix#g" -e "s#build/install_manifest.txt#$manifest#g" \
    "$work/recipe" >"$work/recipe.sh"
if ! (cd "$source_dir" && sh -e "$work/recipe.sh") >"$work/undo.log" 2>&1; then
    fail "the undo failed:
$(cat "$work/recipe" "$work/undo.log")"
fi
left=$(find "$prefix" -name '*padwatch*')
[ -z "$left" ] || fail "left after the undo:
$left"
# Everything left is what was there before, except the folders cmake made for padwatch alone.
find "$prefix" | sort >"$work/after"
gone=$(comm -23 "$work/before" "$work/after")
[ -z "$gone" ] || fail "the undo removed what was there before: $gone"

verdict "prefix undo ok: $(wc -l <"$work/recipe") lines, nothing of padwatch left"
