#!/bin/sh
# Renders Orvanta's icon, hicolor/scalable/apps/org.orvanta.Orvanta.svg, to
# the hicolor theme's PNG sizes beside it and to the windows' own icon,
# resources/icons/orvanta.png. The PNGs are committed, so the build does not
# need this; run it after changing the SVG. Needs rsvg-convert (Debian
# package librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
svg="$here/hicolor/scalable/apps/org.orvanta.Orvanta.svg"
for size in 16 22 24 32 48 64 128 256; do
  dir="$here/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$dir/org.orvanta.Orvanta.png"
done
rsvg-convert -w 64 -h 64 "$svg" -o "$here/../../resources/icons/orvanta.png"
