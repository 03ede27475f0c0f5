#!/bin/sh
# Pictures of the running program under a virtual X display: the frame with
# the demo song, and with its File and Options menus open, and the Edit menu
# after a Cut. Writes docs/screens/frame.png, frame-file-menu.png,
# frame-options-menu.png and frame-edit-menu.png.
# Usage: scripts/frame-screens.sh [BUILD_DIR]   (default: build)
# Needs Xvfb (xvfb-run), xdotool and ImageMagick (scripts/install-deps.sh).
set -eu
. "$(dirname "$0")/xvfb-session.sh"
# Wide enough for the whole transport bar (75 column units of 12 pixels).
xdotool windowmove "$win" 0 0 windowsize "$win" 920 600
sleep 1
# A click on the transport bar's empty middle gives the program the keyboard;
# the program's own tile (Shift+F4) fills the larger frame again.
xdotool mousemove --window "$win" 340 40 click 1 key shift+F4
sleep 0.5

# The window's area with a plain title bar above it (there is no window
# manager to draw one).
shoot() {
  title=$(xdotool getwindowname "$win")
  import -window root -crop 920x600+0+0 +repage "$conf/body.png"
  convert \( -size 920x24 xc:'#5a606e' -fill white -font DejaVu-Sans -pointsize 13 \
    -gravity center -annotate +0+0 "$title" \) "$conf/body.png" -append "$out/$1"
}

shoot frame.png
# Menu bar items, from the left edge of the frame.
xdotool mousemove --window "$win" 20 8 click 1
sleep 0.5
shoot frame-file-menu.png
xdotool key Escape
sleep 0.3
xdotool key Escape mousemove --window "$win" 340 40 click 1
sleep 0.3
xdotool mousemove --window "$win" 195 8 click 1
sleep 0.5
shoot frame-options-menu.png
xdotool key Escape
sleep 0.3
# A click on track 1's name makes it the current track; Cut (Shift+Del)
# takes its events, and Undo then names the Cut.
xdotool key Escape mousemove --window "$win" 40 106 click 1
sleep 0.3
xdotool key shift+Delete
sleep 0.5
xdotool mousemove --window "$win" 55 8 click 1
sleep 0.5
shoot frame-edit-menu.png
xdotool key Escape
kill "$pid"
wait "$pid" 2>/dev/null || true
ls "$out"/frame*.png
