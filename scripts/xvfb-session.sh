# Sourced by the picture scripts (frame-screens.sh, views-screens.sh): builds
# the program, runs the calling script again on a virtual X display
# (xvfb-run, 1024 x 768), and there starts Orvanta with the demo song on the
# null backend, which keeps the pictures free of audio set-up (and with
# settings and recovery copies of its own). Afterwards
# the caller has $root, $out (docs/screens), $conf (a scratch directory
# removed at exit), the program's $pid and its frame's window $win.
# The caller's first argument is the build directory (default: build).
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
case $build in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/screens"

if [ -z "${ORV_IN_XVFB:-}" ]; then
  cmake --build "$build" --target orvanta orv_resources
  mkdir -p "$out"
  ORV_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build"
fi

conf=$(mktemp -d)
trap 'rm -rf "$conf"' EXIT
mkdir -p "$conf/orvanta"
echo "backend = null" >"$conf/orvanta/portdrv.conf"

cd "$build/bin/resources/demo"
XDG_CONFIG_HOME="$conf" XDG_RUNTIME_DIR="$conf" XDG_STATE_HOME="$conf/state" ../../orvanta DEMO.SNG >/dev/null 2>&1 &
pid=$!
win=$(xdotool search --sync --onlyvisible --name "^Orvanta - " | head -1)
