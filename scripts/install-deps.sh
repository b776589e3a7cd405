#!/usr/bin/env bash
# Installs the Debian packages (Debian 12, 13 or unstable) that building and running need; with --demo
# also those that the demo's recording needs, with --package
# those that making the Debian package needs, with --test everything the tests
# need (the demo's and the package's included). Does nothing when they are all
# present.
set -euo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)

run_packages=(
  cmake ninja-build g++ pkg-config libpng-dev libstb-dev
  libsdl1.2-compat-dev libsdl-image1.2-dev libx11-dev
)
# apngasm for the recording; the virtual-pad preload reads its pad profiles with libevemu and
# GLib's key files, and the kernel's code names with libevdev, and plugs the pads into a umockdev
# testbed (libumockdev-dev; the preload every run with pads loads first is in umockdev).
demo_packages=(apngasm libevemu-dev libevdev-dev libglib2.0-dev libumockdev-dev umockdev)
package_packages=(build-essential debhelper dpkg-dev)
test_packages=(
  mmdebstrap autopkgtest lintian blhc desktop-file-utils appstream man-db
  libgtest-dev libbenchmark-dev zlib1g-dev libsdl2-dev
  xvfb xauth xdotool x11-apps x11-utils libnotify-bin dunst dbus-x11 xsltproc
  clang clang-tidy clang-format cppcheck shellcheck valgrind
  # cairo, through fontconfig, draws the labels of the pads' pictures in DejaVu Sans
  libcairo2-dev libfontconfig-dev fonts-dejavu-core
)

# The one name that differs between releases: the clang runtime (libFuzzer, the sanitizers) is
# packaged per clang version, libclang-rt-N-dev. N is the installed clang's, or else that of the
# clang apt would install; fails while apt has no package lists.
clang_runtime_package() {
  local depends
  depends=$(dpkg-query -W -f='${db:Status-Status} ${Depends}' clang 2>/dev/null) &&
    [[ $depends == installed* ]] ||
    depends=$(apt-cache show --no-all-versions clang 2>/dev/null | sed -n 's/^Depends: //p')
  [[ $depends =~ (^|[ ,])clang-([0-9]+) ]] || return 1
  echo "libclang-rt-${BASH_REMATCH[2]}-dev"
}

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

packages=("${run_packages[@]}")
case ${1:-} in
  --demo) packages+=("${demo_packages[@]}") ;;
  --package) packages+=("${package_packages[@]}") ;;
  --test)
    packages+=("${demo_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
    runtime=$(clang_runtime_package) || { "${as_root[@]}" apt-get update -qq && runtime=$(clang_runtime_package); } ||
      { echo "$0: apt offers no clang package" >&2; exit 1; }
    packages+=("$runtime") ;;
  "") ;;
  *) echo "usage: $0 [--demo | --package | --test]" >&2; exit 64 ;;
esac

# What is installed, by name and by what each installed package provides: on Debian unstable
# libsdl1.2-compat-dev is a name libsdl1.2-dev provides, so asking dpkg for the name alone would
# find it missing on every run.
declare -A present=()
while read -r status name provides; do
  [ "$status" = ii ] || continue
  present[$name]=1
  for provided in ${provides//,/ }; do present[$provided]=1; done
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' 2>/dev/null | sed 's/ *([^)]*)//g')
missing=()
for package in "${packages[@]}"; do
  [ -n "${present[$package]:-}" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# apt_install <package>...: apt-get update, then the packages with what they depend on, a line
# per step on standard error; apt's own output goes to $DEPS_LOG (the tree's
# build/install-deps.log unless set), whose last lines are shown when a step fails.
apt_install() {
  local log=${DEPS_LOG:-$tree/build/install-deps.log} count
  mkdir -p "$(dirname "$log")"
  : >"$log"
  # step <what> <command>...: one line saying what, the command's output into the log.
  step() {
    echo "install-deps: $1 (full log: $log)" >&2
    shift
    { echo "\$ $*"; "$@"; } >>"$log" 2>&1 && return 0
    echo "install-deps: failed; the end of $log:" >&2
    tail -n 25 "$log" >&2
    exit 1
  }
  step "updating the package lists" "${as_root[@]}" apt-get update
  step "working out what these need: $*" apt-get install -s --no-install-recommends "$@"
  count=$(grep -c '^Inst ' "$log" || true)
  step "installing $count packages, those and what they depend on" \
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
  echo "install-deps: done, $count packages installed" >&2
}

apt_install "${missing[@]}"
