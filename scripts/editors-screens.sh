#!/bin/sh
# Pictures of the note editor under a virtual X display (xvfb-run), taken by
# orv-noteedit-screens in the running program as it is driven by the mouse
# and the keyboard on the demo song's melody, bass and chords:
#   docs/screens/note-editor.png        five octaves, measure 2 marked, a current note
#   docs/screens/note-editor-zoom1.png  one measure (keypad +)
#   docs/screens/note-editor-zoom9.png  nine measures (keypad - twice)
#   docs/screens/note-tools.png         the tools window (a right click)
#   docs/screens/note-dialog.png        Enter on the current note
#   docs/screens/set-channel.png        the tools' channel button
#   docs/screens/set-velocity.png       the tools' velocity button
# Usage: scripts/editors-screens.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
case $build in /*) ;; *) build="$root/$build" ;; esac
cmake --build "$build" --target orv-noteedit-screens orv_resources
mkdir -p "$root/docs/screens"
conf=$(mktemp -d)
trap 'rm -rf "$conf"' EXIT
XDG_CONFIG_HOME="$conf" XDG_RUNTIME_DIR="$conf" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/bin/orv-noteedit-screens" "$root/resources/demo/DEMO.SNG" "$root/docs/screens" >/dev/null
ls "$root"/docs/screens/note-*.png "$root"/docs/screens/set-*.png
