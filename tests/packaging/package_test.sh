#!/bin/sh
# `make package` in a temporary directory: one Debian package whose
# dependencies dpkg-shlibdeps computed, holding the installed tree under
# /usr and nothing else (no desktop cache either).
# Usage: package_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
set -- "$work"/orvanta_"$version"-*_*.deb
[ -f "$1" ] || fail "no orvanta_$version-*.deb"
deb=$1

[ "$(dpkg-deb -f "$deb" Package)" = orvanta ] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libfluidsynth libc6 timgm6mb-soundfont; do
  case $depends in *"$needed"*) ;; *) fail "Depends lacks $needed: $depends" ;; esac
done

dpkg-deb -c "$deb" | awk '{ print $6 }' >"$work/files"
for f in ./usr/bin/orvanta ./usr/bin/orvanta-tool ./usr/bin/orvanta-pdsetup ./usr/share/orvanta/menu.rc \
  ./usr/share/applications/org.orvanta.Orvanta.desktop ./usr/share/man/man1/orvanta.1; do
  grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
if grep -v '^\./usr/' "$work/files" | grep -vqx '\./'; then fail "files outside /usr: $(grep -v '^\./usr/' "$work/files")"; fi
# The desktop's caches belong to the machine; installing the package rebuilds them.
if grep -q 'mime\.cache\|mimeinfo\.cache\|icon-theme\.cache' "$work/files"; then fail "a cache is packaged"; fi
echo "package: ok"
