#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Usage: tools/deps.sh [build|test|bench]   (default: test)
set -euo pipefail
what=${1:-test}
packages=(cmake ninja-build g++ python3)
case $what in
  build) packages+=(qt6-base-dev libxcb1-dev) ;;
  test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev manpages-ru
                   qt6-base-dev libxcb1-dev fonts-dejavu-core xvfb xauth xclip xdotool openbox imagemagick
                   libx11-dev dbus at-spi2-core python3-pyatspi weston wl-clipboard xwayland qt6-wayland
                   sway x11-utils perl-base) ;;
  bench) packages+=(libbenchmark-dev recode sharutils basez coreutils time uchardet enca manpages-ru) ;;
  *) echo "usage: $0 [build|test|bench]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
