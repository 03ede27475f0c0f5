#!/bin/sh
# Draws the program's icon: a quarter note of our own Notes face in white on
# a deep blue rounded square, at 64x64. Needs ImageMagick.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
convert -size 64x64 xc:none -fill '#1f4f8f' -draw 'roundrectangle 2,2 61,61 12,12' \
  -font "$here/../fonts/notes.ttf" -pointsize 36 -fill white -gravity center -annotate +3-2 '1' \
  "$here/orvanta.png"
