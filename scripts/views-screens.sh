#!/bin/sh
# Pictures of the track sheet and the transport bar in the running program
# under a virtual X display, driven by the keyboard as a user would:
#   docs/screens/trksheet.png            the demo song with track 4 muted,
#                                        track 1 soloed, tracks 2 and 3
#                                        selected and the Patch column current
#   docs/screens/transport.png           the bar while stopped
#   docs/screens/transport-playing.png   while playing
#   docs/screens/transport-recording.png while recording (red read-outs,
#                                        Play and Fast forward gray)
# Usage: scripts/views-screens.sh [BUILD_DIR]   (default: build)
# Needs Xvfb (xvfb-run), xdotool and ImageMagick (scripts/install-deps.sh).
set -eu
. "$(dirname "$0")/xvfb-session.sh"
width=920
height=600
xdotool windowmove "$win" 0 0 windowsize "$win" $width $height
sleep 1

# The menu bar's height: the first button's black outline lies 3 pixels
# below the top of the transport bar.
import -window root -crop ${width}x120+0+0 +repage "$conf/top.png"
outline=$(convert "$conf/top.png" -crop 1x120+20+0 +repage txt:- |
  awk -F'[:,]' '/#000000/ && $2 > 4 { print $2; exit }')
bar_top=$((outline - 3))
bar_height=45  # the bar of a 1024 x 768 screen and its lower border

# A click on the bar's empty middle gives the program the keyboard; the bar
# hands it back to the track sheet, and the program's own tile (Shift+F4)
# fills the frame.
xdotool mousemove --window "$win" 340 $((bar_top + 20)) click 1 key shift+F4
sleep 0.5

keys() {
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.05
  done
}

# Track 4 muted (Status, keypad +), track 1 soloed (Solo, Enter), then
# tracks 2 and 3 selected with the Patch column current.
keys Down Down Down Right Right Right KP_Add
keys Home Right Right Return
keys Down Right Right Right Right Right Right Right shift+Down
sleep 0.5

shoot_frame() {
  title=$(xdotool getwindowname "$win")
  import -window root -crop ${width}x${height}+0+0 +repage "$conf/body.png"
  convert \( -size ${width}x24 xc:'#5a606e' -fill white -font DejaVu-Sans -pointsize 13 \
    -gravity center -annotate +0+0 "$title" \) "$conf/body.png" -append "$out/$1"
}
shoot_bar() {
  import -window root -crop ${width}x${bar_height}+0+${bar_top} +repage "$out/$1"
}

shoot_frame trksheet.png
shoot_bar transport.png
# Playing from bar 1: the position shows whole beats.
keys Home p
sleep 2.2
shoot_bar transport-playing.png
keys s
sleep 0.5
keys w r
sleep 2.2
shoot_bar transport-recording.png
keys s
sleep 0.3
kill "$pid"
wait "$pid" 2>/dev/null || true
ls "$out"/trksheet.png "$out"/transport*.png
