#!/bin/sh
# The event list in the running program under a virtual X display, driven
# by the keyboard as a user would: F12 on the demo's melody, an event of
# every other kind inserted at the start through Insert and its dialogs,
# then the selection moved down, Mark To End (F8) and Home, so the events
# before that position show in their kinds' colours and the rest white on
# black, and a click on the fourth line:
#   docs/screens/event-list.png
# Then the pictures of its dialogs (orv-evlist-screens, offscreen):
#   docs/screens/event-type.png, chan-aftertouch.png, key-aftertouch.png,
#   control-change.png, program-change.png, pitch-bend-event.png
# Usage: scripts/evlist-screens.sh [BUILD_DIR]   (default: build)
# Needs Xvfb (xvfb-run), xdotool and ImageMagick (scripts/install-deps.sh).
set -eu
. "$(dirname "$0")/xvfb-session.sh"
width=1000
height=620
xdotool windowmove "$win" 0 0 windowsize "$win" $width $height
sleep 1

keys() {
  for k in "$@"; do
    xdotool key "$k"
    sleep 0.15
  done
}
typed() {
  xdotool type --delay 60 -- "$1"
  sleep 0.15
}

# A click on the transport bar's empty middle gives the keyboard to the
# track sheet; F12 opens the list on its current track, the program's own
# tile (Shift+F4) puts it below the sheet.
xdotool mousemove --window "$win" 340 60 click 1
sleep 0.5
keys F12
sleep 0.5
keys shift+F4
sleep 0.5

# Insert: the kind by its mnemonic, OK, then the event's dialog.
keys Insert alt+a Return
typed 40
keys Return
keys Insert alt+k Return
typed e3
keys Tab
typed 90
keys Return
keys Insert alt+b Return
typed -2048
keys Return
keys Insert alt+c Return
typed volume
keys Tab
typed 100
keys Return
keys Insert alt+p Return
typed 24
keys Return
keys Insert alt+s Return
typed 43
keys Tab
typed 10
keys Tab
typed 4c
keys Return
sleep 0.5

# Seven lines down, Mark To End there, then Home: the list starts again
# at the song's start. A left click selects the fourth line.
keys Down Down Down Down Down Down Down F8 Home
sleep 0.5
xdotool mousemove --window "$win" 200 423 click 1
sleep 0.5

title=$(xdotool getwindowname "$win")
import -window root -crop ${width}x${height}+0+0 +repage "$conf/body.png"
convert \( -size ${width}x24 xc:'#5a606e' -fill white -font DejaVu-Sans -pointsize 13 \
  -gravity center -annotate +0+0 "$title" \) "$conf/body.png" -append "$out/event-list.png"
kill "$pid"
wait "$pid" 2>/dev/null || true

cmake --build "$build" --target orv-evlist-screens
QT_QPA_PLATFORM=offscreen "$build/bin/orv-evlist-screens" "$out"
ls "$out"/event-list.png "$out"/event-type.png
