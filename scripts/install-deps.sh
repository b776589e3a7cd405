#!/usr/bin/env bash
# Installs the Debian 12 packages that building and running need; with --package
# also those that making the Debian package needs, with --test everything the
# tests need (the package's included). Does nothing when they are all present.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config libpng-dev libstb-dev
  libsdl1.2-compat-dev libsdl-image1.2-dev
)
package_packages=(dpkg-dev file)
test_packages=(
  mmdebstrap lintian desktop-file-utils appstream man-db
  libsdl2-dev libgtest-dev libbenchmark-dev zlib1g-dev
  xvfb xdotool x11-apps libx11-dev apngasm
  clang clang-tidy libclang-rt-14-dev cppcheck valgrind
)

packages=("${run_packages[@]}")
case ${1:-} in
  --package) packages+=("${package_packages[@]}") ;;
  --test) packages+=("${package_packages[@]}" "${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: $0 [--package | --test]" >&2; exit 64 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
