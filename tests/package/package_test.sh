#!/usr/bin/env bash
# The package a user installs: tools/package.sh builds it, lintian passes it
# without errors or warnings, and the program unpacked into a scratch root
# runs from there: its version is the package's, it converts, it finds its
# libraries, display module and pictures beside itself, and its desktop
# entry, metainfo, manual page and completion pass their validators.
# Usage: package_test.sh OUTDIR
set -u
out=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-buildpackage dh lintian desktop-file-validate appstreamcli mandoc; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test)"; exit 77; }
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

deb=$("$root/tools/package.sh" "$out" | tail -n 1) || { echo "FAIL: tools/package.sh"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no package in $out"; exit 1; }
echo "built $(basename "$deb")"

lintian --fail-on error,warning "$deb" >"$out/lintian.txt" 2>&1 ||
  fail "lintian: $(grep -v 'root privileges' "$out/lintian.txt")"

sysroot=$out/root
rm -rf "$sysroot" && mkdir -p "$sysroot" && dpkg-deb -x "$deb" "$sysroot" || exit 1
q=$sysroot/usr/bin/quenrick
cd "$out" || exit 1

# One version: the package's is the one the program prints.
version=$(dpkg-deb -f "$deb" Version)
[ "$("$q" --version | head -n 1)" = "quenrick $version" ] || fail "--version is not the package's $version"
grep -q "<release version=\"$version\"" "$sysroot"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo's releases lack $version"

# It runs from where it was unpacked, with its private library from there.
lib=$sysroot/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/quenrick
[ -f "$lib/libztdll.so" ] || fail "libztdll.so is not in the private directory"
loaded=$(ldd "$q" | awk '/libztdll/ { print $3 }')
[ "$(realpath "$loaded")" = "$(realpath "$lib/libztdll.so")" ] || fail "the program loads libztdll.so from '$loaded'"
[ "$(printf '\360\322\311\327\305\324' | "$q" -f Koi8-r -t UTF-8)" = "Привет" ] || fail "KOI8-R to UTF-8"
[ "$(printf 'Щука' | "$q" -f UTF-8 -t Literary)" = "SCHuka" ] || fail "UTF-8 to Literary"
[ "$(printf 'abc' | "$q" -f Text -t Base64 | "$q" -f Base64 -t Text)" = abc ] || fail "Base64 round trip"

# The display module is found beside it: no display, so the start fails
# after loading the module, with the one line that says so.
QUENRICK_TRACE=1 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$q" >trace.txt 2>&1
status=$?
[ "$status" -eq 1 ] || fail "the window without a display exits $status"
grep -q 'DosLoadModule("libquenrick-qt.so")' trace.txt || fail "the display module was not asked for"
! grep -q '^os2: DosLoadModule: ' trace.txt || fail "the display module was not found: $(grep 'DosLoadModule: ' trace.txt)"
grep -q 'no display could be opened' trace.txt || fail "no one-line message without a display"
[ "$(grep -vc '^os2: \|QStandardPaths' trace.txt)" -eq 1 ] || fail "more than one line without a display"

# On a display the installed program opens its window.
if command -v xvfb-run >/dev/null; then
  xvfb-run -a sh -c 'QUENRICK_TRACE=1 "$1" & pid=$!; sleep 3; kill "$pid"; wait "$pid"' _ "$q" >window.txt 2>&1
  grep -q 'WinCreateStdWindow' window.txt || fail "the window did not open: $(grep -v '^os2: ' window.txt | head -n 3)"
  ! grep -q 'no display could be opened' window.txt || fail "the display module opened no display under Xvfb"
fi

# Pictures where the program looks for them, relative to itself; no build path inside.
for picture in program.png busy_pointer.png busy.png about.png; do
  [ -f "$sysroot/usr/bin/../share/quenrick/$picture" ] || fail "picture $picture missing"
done
! grep -rqF "$out/work" "$sysroot" || fail "the package holds a path of its build: $(grep -rlF "$out/work" "$sysroot")"

desktop-file-validate "$sysroot/usr/share/applications/quenrick.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$sysroot"/usr/share/metainfo/*.metainfo.xml >appstream.txt 2>&1 ||
  fail "appstreamcli validate: $(cat appstream.txt)"
[ -f "$sysroot/usr/share/icons/hicolor/scalable/apps/quenrick.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
  [ -f "$sysroot/usr/share/icons/hicolor/${size}x${size}/apps/quenrick.png" ] || fail "no ${size}px icon"
done
mandoc -T lint -W warning "$sysroot/usr/share/man/man1/quenrick.1.gz" >mandoc.txt 2>&1 || fail "mandoc: $(cat mandoc.txt)"

# Completion of form names, asking the installed program: an alias as the
# source, only forms that are targets after --to, and the package asks for
# bash-completion, which loads it.
complete_words() {
  PATH=$sysroot/usr/bin:$PATH bash -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quenrick; echo "${COMPREPLY[*]}"' _ \
    "$sysroot/usr/share/bash-completion/completions/quenrick" "$@"
}
[ "$(complete_words quenrick -f Koi8-r -t I)" = "ISO-8859-5" ] || fail "completion after -t I: '$(complete_words quenrick -f Koi8-r -t I)'"
[ "$(complete_words quenrick -f cp1251 -t U)" = "User UTF-8" ] || fail "completion after an alias: '$(complete_words quenrick -f cp1251 -t U)'"
[ -z "$(complete_words quenrick -t A)" ] || fail "Auto offered as a target: '$(complete_words quenrick -t A)'"
[ "$(complete_words quenrick --to=G)" = "--to=GOST-B" ] || fail "completion of --to=: '$(complete_words quenrick --to=G)'"
dpkg-deb -f "$deb" Recommends | grep -qw bash-completion || fail "the package does not recommend bash-completion"

echo "package: $failures failed"
[ "$failures" -eq 0 ]
