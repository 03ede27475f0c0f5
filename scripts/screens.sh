#!/bin/sh
# Regenerates the dialog pictures under docs/screens from a build directory
# (default: build): the dialogs as their procedures fill them on a small song,
# and the faders window while a song plays.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target orv-dialog-screens orv-file-dialog-screens orv-views-screens orv-instrument-screens orv-track-screens orv_resources
mkdir -p "$root/docs/screens"
QT_QPA_PLATFORM=offscreen "$build/bin/orv-dialog-screens" "$root/docs/screens"
QT_QPA_PLATFORM=offscreen "$build/bin/orv-file-dialog-screens" "$root/docs/screens"
QT_QPA_PLATFORM=offscreen "$build/bin/orv-views-screens" "$root/docs/screens"
QT_QPA_PLATFORM=offscreen "$build/bin/orv-instrument-screens" "$root/docs/screens"
QT_QPA_PLATFORM=offscreen "$build/bin/orv-track-screens" "$root/docs/screens"
cmake --build "$build" --target orv-pdsetup-screen
QT_QPA_PLATFORM=offscreen "$build/bin/orv-pdsetup-screen" "$root/docs/screens"
cmake --build "$build" --target orv-install-screens
QT_QPA_PLATFORM=offscreen "$build/bin/orv-install-screens" "$root/docs/screens"
# The faders window while a song plays and Tap Tempo, in the program
# started with a configuration of its own.
cmake --build "$build" --target orv-editors-screens
conf=$(mktemp -d)
XDG_CONFIG_HOME="$conf" XDG_RUNTIME_DIR="$conf" QT_QPA_PLATFORM=offscreen \
  "$build/bin/orv-editors-screens" "$root/docs/screens"
rm -rf "$conf"
# The song editor and the tempo map on the demo song, with the tempo map's
# palette and tool dialogs.
cmake --build "$build" --target orv-song-views-screens
conf=$(mktemp -d)
XDG_CONFIG_HOME="$conf" XDG_RUNTIME_DIR="$conf" QT_QPA_PLATFORM=offscreen \
  "$build/bin/orv-song-views-screens" "$build/bin/resources/demo/DEMO.SNG" "$root/docs/screens"
rm -rf "$conf"
ls "$root/docs/screens"
