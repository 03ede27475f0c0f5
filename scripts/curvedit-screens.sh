#!/bin/sh
# Pictures of the continuous-data editors under a virtual X display
# (xvfb-run), taken by orv-curvedit-screens in the running program as it is
# driven by the mouse and the keyboard on the demo song's melody, given a
# performance of velocities, modulation, channel pressure and pitch bend:
#   docs/screens/velocity.png, controllers.png, after-touch.png, pitch-bend.png
#                                          measure 2 marked with the select tool
#   docs/screens/velocity-tools.png, controller-tools.png   the tools windows
#   docs/screens/shift.png, scale.png, limit.png            the value dialogs
#   docs/screens/select-controller.png     a click on the controller's name
# Usage: scripts/curvedit-screens.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
case $build in /*) ;; *) build="$root/$build" ;; esac
cmake --build "$build" --target orv-curvedit-screens orv_resources
mkdir -p "$root/docs/screens"
conf=$(mktemp -d)
trap 'rm -rf "$conf"' EXIT
XDG_CONFIG_HOME="$conf" XDG_RUNTIME_DIR="$conf" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1024x768x24" \
  "$build/bin/orv-curvedit-screens" "$root/resources/demo/DEMO.SNG" "$root/docs/screens" >/dev/null
cd "$root/docs/screens"
ls velocity.png controllers.png after-touch.png pitch-bend.png velocity-tools.png controller-tools.png \
  shift.png scale.png limit.png select-controller.png
