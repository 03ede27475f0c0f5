#!/bin/sh
# Crash recovery end to end, as a musician meets it: Orvanta on a virtual X
# display with a copy of the demo song, a change made with the keyboard
# (track 1's channel stepped from 1 to 2), the recovery copy written within
# one interval (a second here), then SIGKILL. orvanta-tool lists the copy
# and writes it out, and refuses a damaged one. The next start offers the
# copy; Recover brings the change back, Ctrl+S writes it to the song file it
# belongs at, and the recovery copies are gone.
# Usage: recovery_e2e.sh BIN_DIR   (the build's bin/, with resources/)
set -eu
bin=$1
work=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ ! -s "$work/out" ] || cat "$work/out"
  exit 1
}
# Waits up to 30 s for a condition (a shell command).
await() { # WHAT COMMAND...
  what=$1
  shift
  i=0
  until "$@"; do
    i=$((i + 1))
    [ $i -le 300 ] || fail "waited 30 s for $what"
    sleep 0.1
  done
}

# The real X display, whatever the test environment says.
unset QT_QPA_PLATFORM
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" ORV_AUTOSAVE_SECONDS=1
mkdir -p "$XDG_CONFIG_HOME/orvanta"
echo "backend = null" >"$XDG_CONFIG_HOME/orvanta/portdrv.conf"
recovery="$XDG_STATE_HOME/orvanta/recovery"
song="$work/DEMO.SNG"
cp "$bin/resources/demo/DEMO.SNG" "$song"
channel_of_track_1() { "$bin/orvanta-tool" dump "$1" | sed -n 's/^track 1 .* chan=\([0-9]*\) .*/\1/p'; }
[ "$(channel_of_track_1 "$song")" = 1 ] || fail "the demo's track 1 is not on channel 1"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
await "Xvfb" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY

# The first run: a change, a copy, a kill.
"$bin/orvanta" "$song" >"$work/out" 2>&1 &
pid=$!
win=$(timeout 30 xdotool search --sync --limit 1 --onlyvisible --name '^Orvanta - ') || fail "no frame"
# The track sheet has the keyboard: six columns right from Name is Channel.
xdotool windowfocus --sync "$win" key Right Right Right Right Right Right KP_Add
copy="$recovery/DEMO-$pid.recovery"
await "the recovery copy" test -s "$copy"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
[ "$(channel_of_track_1 "$song")" = 1 ] || fail "the song file changed without a save"

# orvanta-tool lists the copy and writes it out.
"$bin/orvanta-tool" recover --list >"$work/list"
printf '%s\t%s\t%s\t' "$copy" "$song" "$song" >"$work/start"
[ "$(wc -l <"$work/list")" -eq 1 ] && head -c "$(wc -c <"$work/start")" "$work/list" | cmp -s - "$work/start" &&
  grep -q "	ok$" "$work/list" || { cat "$work/list"; fail "recover --list"; }
"$bin/orvanta-tool" recover "$copy" "$work/rescued.sng" || fail "recover FILE OUT"
[ "$(channel_of_track_1 "$work/rescued.sng")" = 2 ] || fail "the written-out copy lacks the change"

# A damaged copy: listed as such, refused.
broken="$recovery/BROKEN-1.recovery"
cp "$copy" "$broken"
printf 'X' | dd of="$broken" bs=1 seek=$(($(wc -c <"$broken") / 2)) conv=notrunc 2>/dev/null
"$bin/orvanta-tool" recover --list | grep -q "^$broken	.*	damaged: its checksum does not match$" ||
  fail "the damaged copy is not listed as damaged"
status=0
"$bin/orvanta-tool" recover "$broken" "$work/broken.sng" 2>"$work/out" || status=$?
[ $status -eq 1 ] && [ ! -e "$work/broken.sng" ] || fail "a damaged copy was written out (status $status)"
rm "$broken"

# The second run: the offer, Recover, Save, a clean exit.
"$bin/orvanta" >"$work/out" 2>&1 &
pid=$!
dialog=$(timeout 30 xdotool search --sync --limit 1 --onlyvisible --name '^Recover Songs$') || fail "no offer"
xdotool windowfocus --sync "$dialog" key Return
win=$(timeout 30 xdotool search --sync --limit 1 --onlyvisible --name "^Orvanta - $song\$") ||
  fail "the recovered song is not in the title"
# Ctrl+S saves it to the song file; Alt+X, with nothing left to ask, ends.
xdotool windowfocus --sync "$win" key ctrl+s
await "the save" test "$(channel_of_track_1 "$song")" = 2
await "the copies to go" sh -c "[ -z \"\$(ls -A '$recovery')\" ]"
xdotool windowfocus --sync "$win" key alt+x
status=0
wait "$pid" || status=$?
pid=""
[ $status -eq 0 ] || fail "the program ended with $status"
echo "recovery end to end: ok"
