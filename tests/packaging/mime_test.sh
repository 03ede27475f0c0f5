#!/bin/sh
# The MIME package, installed into a private XDG_DATA_HOME: a song file is
# application/x-orvanta-song by its extension and by its first bytes, a
# MIDI file stays audio/midi, and the sequencer's desktop entry is the
# application for both.
# Usage: mime_test.sh MIME_XML DESKTOP_ENTRY DEMO_SONG
set -eu
mime_xml=$1
entry=$2
demo=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_DATA_DIRS=/usr/share
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
cp "$mime_xml" "$XDG_DATA_HOME/mime/packages/org.orvanta.Orvanta.xml"
update-mime-database "$XDG_DATA_HOME/mime"
cp "$entry" "$XDG_DATA_HOME/applications/"
update-desktop-database "$XDG_DATA_HOME/applications"

expect_type() { # FILE TYPE
  got=$(xdg-mime query filetype "$1")
  [ "$got" = "$2" ] || fail "$(basename "$1") is $got, not $2"
}
cp "$demo" "$work/song.sng"
cp "$demo" "$work/SONG.SNG"
cp "$demo" "$work/song-without-extension"
printf 'MThd\000\000\000\006\000\001\000\001\001\340' >"$work/tune.mid"
printf 'plain text\n' >"$work/notes.sng.txt"
expect_type "$work/song.sng" application/x-orvanta-song
expect_type "$work/SONG.SNG" application/x-orvanta-song
expect_type "$work/song-without-extension" application/x-orvanta-song
expect_type "$work/tune.mid" audio/midi
expect_type "$work/notes.sng.txt" text/plain

for type in application/x-orvanta-song audio/midi; do
  app=$(xdg-mime query default "$type")
  [ "$app" = "$(basename "$entry")" ] || fail "$type opens with '$app'"
done
echo "mime: ok"
