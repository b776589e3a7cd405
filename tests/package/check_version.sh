#!/bin/sh
# debian/changelog's newest entry against the CMake project: the same version,
# and its date the release date the AppStream metadata gives.
# Usage: check_version.sh <debian/changelog> <project version> <release date YYYY-MM-DD>
# Exit status 77: dpkg-parsechangelog is not installed.
set -u
changelog=$1 project_version=$2 release_date=$3
command -v dpkg-parsechangelog >/dev/null || { echo "SKIP: dpkg-parsechangelog is not installed"; exit 77; }
version=$(dpkg-parsechangelog -l "$changelog" -S Version) || exit 1
epoch=$(dpkg-parsechangelog -l "$changelog" -S Timestamp) || exit 1
date=$(date -u -d "@$epoch" +%F)
# shellcheck source=tests/support/checks.sh
. "$(dirname "$0")/../support/checks.sh"
[ "$version" = "$project_version" ] || fail "debian/changelog is at $version, CMakeLists.txt at $project_version"
[ "$date" = "$release_date" ] || fail "debian/changelog's entry is dated $date, PADWATCH_RELEASE_DATE is $release_date"
verdict "version $version of $date in step"
