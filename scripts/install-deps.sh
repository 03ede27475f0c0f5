#!/bin/sh
# Installs the Debian packages Orvanta needs to build, test and run.
# Idempotent and quiet when everything is already there; works as root or
# through sudo.
set -eu

PACKAGES="
cmake
ninja-build
g++
clang
libclang-rt-dev
pkg-config
libgtest-dev
libgmock-dev
libbenchmark-dev
qt6-base-dev
fonts-dejavu-core
libfluidsynth-dev
timgm6mb-soundfont
libjack-jackd2-dev
jackd2
libasound2-dev
midicsv
openttd-openmsx
planetblupi-music-midi
xvfb
xdotool
imagemagick
dpkg-dev
desktop-file-utils
appstream
shared-mime-info
xdg-utils
libfile-mimeinfo-perl
man-db
groff-base
libmspack-dev
mscompress
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "These packages are missing and neither root nor sudo is available:$missing" >&2
  exit 1
fi
# No package may stop to ask a question (jackd2 asks about real-time
# priority); sudo would drop an exported setting, so it goes on the line.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
