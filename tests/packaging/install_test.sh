#!/bin/sh
# The installed tree, as a user gets it: `cmake --install` into a temporary
# DESTDIR, then every program run from there. The tool converts the
# installed demo song exactly as the build's tool does; the sequencer and
# the driver setup program, on a virtual X display, open with the resources
# they find beside themselves and obey the keys those resources define. The
# tree is then moved to another prefix and must still work.
# Usage: install_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
unset ORV_RESOURCES QT_QPA_PLATFORM WAYLAND_DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
root="$work/stage/usr"

for f in bin/orvanta bin/orvanta-tool bin/orvanta-pdsetup \
  share/orvanta/menu.rc share/orvanta/strings.rc share/orvanta/pdsetup.rc \
  share/orvanta/fonts/notes.ttf share/orvanta/help/orvanta.html share/orvanta/demo/DEMO.SNG \
  share/orvanta/icons/orvanta.png share/doc/orvanta/README.md \
  share/applications/org.orvanta.Orvanta.desktop share/applications/org.orvanta.Orvanta.PdSetup.desktop \
  share/metainfo/org.orvanta.Orvanta.metainfo.xml share/mime/packages/org.orvanta.Orvanta.xml \
  share/icons/hicolor/scalable/apps/org.orvanta.Orvanta.svg \
  share/man/man1/orvanta.1 share/man/man1/orvanta-tool.1 share/man/man1/orvanta-pdsetup.1; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -f "$root/share/icons/hicolor/${size}x$size/apps/org.orvanta.Orvanta.png" ] || fail "no ${size}px icon"
done
# What makes the resources is not installed with them.
if find "$root/share/orvanta" -name 'make_*' | grep -q .; then fail "generators installed"; fi
appstreamcli validate-tree --no-net "$root" >"$work/tree.txt" 2>&1 || { cat "$work/tree.txt"; fail "validate-tree"; }

# --help and --version: standard output, nothing on standard error, exit 0,
# without a display; an unknown option: a message and exit 2.
check_standard_options() {
  for program in orvanta orvanta-tool orvanta-pdsetup; do
    code=0
    "$1/bin/$program" --no-such-option >/dev/null 2>"$work/err" || code=$?
    [ "$code" -eq 2 ] && [ -s "$work/err" ] || fail "$program --no-such-option: exit $code"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1/bin/$program" --version >"$work/out" 2>"$work/err" ||
      fail "$program --version failed"
    [ "$(cat "$work/out")" = "$program $version" ] || fail "$program --version says: $(cat "$work/out")"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$1/bin/$program" --help >"$work/out" 2>>"$work/err" ||
      fail "$program --help failed"
    grep -q "^Usage: $program\|^usage: $program" "$work/out" || fail "$program --help gives no usage"
    [ ! -s "$work/err" ] || fail "$program wrote to standard error: $(cat "$work/err")"
  done
}

# The build's tool makes the reference conversion of the demo song.
"$build/bin/orvanta-tool" convert "$build/bin/resources/demo/DEMO.SNG" "$work/expected.mid"
check_tool() {
  "$1/bin/orvanta-tool" convert "$1/share/orvanta/demo/DEMO.SNG" "$work/demo.mid" || fail "installed tool: convert"
  cmp -s "$work/expected.mid" "$work/demo.mid" || fail "installed tool converts the demo differently"
}

# A virtual X display for the windows; the null backend keeps them silent.
conf="$work/config"
mkdir -p "$conf/orvanta"
echo "backend = null" >"$conf/orvanta/portdrv.conf"
exec 3>"$work/display"
# -noreset: the server would otherwise reset when a program closes its last
# connection, refusing the next program for that moment.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
i=0
while [ ! -s "$work/display" ]; do
  i=$((i + 1))
  [ $i -le 100 ] || fail "Xvfb did not start"
  sleep 0.1
done
DISPLAY=:$(cat "$work/display")
# Settings and recovery copies of the test's own.
export DISPLAY XDG_CONFIG_HOME="$conf" XDG_STATE_HOME="$work/state"

# Starts a program, waits for its window by title, presses keys in it and
# expects it to end with the given status.
run_window() { # STATUS TITLE_REGEX KEYS PROGRAM ARGS...
  status=$1 title=$2 keys=$3
  shift 3
  "$@" >"$work/out" 2>&1 &
  pid=$!
  win=$(timeout 30 xdotool search --sync --limit 1 --onlyvisible --name "$title") ||
    { kill "$pid" 2>/dev/null || true; cat "$work/out"; fail "$1: no window titled $title"; }
  xdotool windowfocus --sync "$win" key $keys
  code=0
  wait "$pid" || code=$?
  [ "$code" -eq "$status" ] || { cat "$work/out"; fail "$1 ended with $code"; }
}

check_windows() {
  # The song named on the command line is in the title; Alt+X is the menu
  # resource's Exit key.
  run_window 0 '^Orvanta - .*/DEMO\.SNG$' alt+x "$1/bin/orvanta" "$1/share/orvanta/demo/DEMO.SNG"
  # The setup dialog's template is a resource; Return is its Save button.
  rm -f "$work/pd.conf"
  run_window 0 '^MIDI Port Driver Setup$' Return "$1/bin/orvanta-pdsetup" "$work/pd.conf"
  [ -s "$work/pd.conf" ] || fail "the setup program saved nothing"
}

check_all() {
  check_standard_options "$1"
  check_tool "$1"
  check_windows "$1"
}

check_all "$root"
mkdir -p "$work/elsewhere/opt"
mv "$root" "$work/elsewhere/opt/orvanta"
check_all "$work/elsewhere/opt/orvanta"
echo "install: ok"
