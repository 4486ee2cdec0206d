#!/usr/bin/env bash
# Builds the Debian package from this tree: quenrick_VERSION_ARCH.deb in
# OUTDIR (default build-package/). The tree is copied first, so the build
# leaves the checkout as it was (dpkg-buildpackage writes beside the source).
# Usage: tools/package.sh [OUTDIR]     (JOBS sets the parallel build, default 6)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/build-package}" && cd "${1:-$root/build-package}" && pwd)
"$root/tools/deps.sh" package >&2

version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work=$out/work
src=$work/quenrick-$version
rm -rf "$work"
mkdir -p "$src"
# What git knows of (committed or not, ignored files left out), or everything but build trees.
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
    tar -xf - -C "$src"
else
  tar -C "$root" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

(cd "$src" && DEB_BUILD_OPTIONS="parallel=${JOBS:-6} ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc --no-sign >"$work/build.log" 2>&1) || {
  tail -n 40 "$work/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed; the whole log is $work/build.log" >&2
  exit 1
}
rm -f "$out"/quenrick_*.deb
mv "$work"/quenrick_"$version"_*.deb "$out"/
ls "$out"/quenrick_"$version"_*.deb
