#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# Usage: tools/deps.sh [build|test|bench|package]   (default: test)
set -euo pipefail
what=${1:-test}
packages=(cmake ninja-build g++ python3)
# The letter-pair models' corpora, Russian and English: their regeneration
# check and their evaluation.
corpus=(manpages-ru debian-faq-ru developers-reference-ru maint-guide-ru aptitude-doc-ru
        manpages manpages-dev debian-reference-en debian-faq developers-reference maint-guide aptitude-doc-en)
case $what in
  build) packages+=(qt6-base-dev libxcb1-dev libwayland-dev libwayland-bin qt6-wayland) ;;
  test) packages+=("${corpus[@]}" libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                   qt6-base-dev libxcb1-dev libwayland-dev libwayland-bin fonts-dejavu-core xvfb xauth xclip xdotool
                   openbox imagemagick libx11-dev dbus at-spi2-core python3-pyatspi python3-gi weston wl-clipboard
                   xwayland qt6-wayland
                   sway x11-utils perl-base dpkg-dev debhelper fakeroot lintian appstream desktop-file-utils mandoc
                   acl attr bsdutils) ;;
  package) packages+=(dpkg-dev debhelper fakeroot lintian qt6-base-dev libxcb1-dev libwayland-dev libwayland-bin appstream
                       desktop-file-utils) ;;
  bench) packages+=(libbenchmark-dev recode sharutils basez coreutils time locales uchardet enca xvfb xclip "${corpus[@]}"
                    debian-faq-de debian-faq-fr manpages-uk manpages-sr manpages-mk manpages-fr
                    manpages-de manpages-cs manpages-pl manpages-el manpages-zh) ;;
  *) echo "usage: $0 [build|test|bench|package]" >&2; exit 2 ;;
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
