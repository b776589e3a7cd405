#!/bin/sh
# Builds the source and binary packages with `dpkg-buildpackage -us -uc` in a copy
# of the source tree under OUT, so the tree itself stays as it is; the build's
# output goes to OUT/build.log, the files the source package must hold to
# OUT/source.list.
# Usage: build_source_package.sh <source tree> <OUT>
# Exit status 77: the packaging tools are not installed.
set -u
source_dir=$1 out=$2
for tool in dpkg-buildpackage dh dpkg-parsechangelog; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version) || exit 1
tree=$out/padwatch-$version
rm -rf "$out"
mkdir -p "$tree"
tar -C "$source_dir" --exclude-vcs --exclude=./build --exclude='./build-*' --exclude='./obj-*' -cf - . |
    tar -C "$tree" -xf - || exit 1
# What the source package must hold; then build folders as a developer's tree has them, which it
# must leave out.
(cd "$out" && find "padwatch-$version" -type f | sort) >"$out/source.list"
for folder in build build-asan; do
    mkdir "$tree/$folder" && touch "$tree/$folder/CMakeCache.txt"
done
if ! (cd "$tree" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1; then
    tail -n 40 "$out/build.log" >&2
    echo "FAIL: dpkg-buildpackage failed (log: $out/build.log)" >&2
    exit 1
fi
echo "built: $(cd "$out" && echo ./*.changes ./*.deb)"
