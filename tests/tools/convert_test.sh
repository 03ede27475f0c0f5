#!/bin/sh
# orvanta-tool convert between MIDI and song files, end to end: a MIDI file
# shipped by Debian goes to a song file and back to MIDI, and midicsv finds
# the same notes per track in both; bad command lines and files fail clearly.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=$(dpkg -L planetblupi-music-midi | grep -i '\.mid$' | head -n 1)
[ -n "$src" ] || { echo "planetblupi-music-midi is not installed"; exit 1; }

"$tool" convert "$src" "$work/song.sng"
"$tool" convert "$work/song.sng" "$work/back.mid"

# Note-ons with a velocity, counted per track. The source file's conductor
# chunk is track 1 in midicsv and holds no notes; ours is too.
notes() { midicsv "$1" | awk -F', ' '$3 == "Note_on_c" && $6 > 0 { n[$1]++ } END { for (t in n) print t, n[t] }' | sort; }
notes "$src" > "$work/a"
notes "$work/back.mid" > "$work/b"
[ -s "$work/a" ] || { echo "no notes found in $src"; exit 1; }
diff "$work/a" "$work/b"

# Without tempo changes the exported file has no Set Tempo.
"$tool" convert --no-tempo "$work/song.sng" "$work/flat.MID"
if midicsv "$work/flat.MID" | grep -q ', Tempo,'; then echo "--no-tempo kept a tempo"; exit 1; fi

# Errors: a wrong flag is a usage error (2), a missing file a file error (1).
set +e
"$tool" convert --bogus a b 2>/dev/null; [ $? -eq 2 ] || { echo "bad flag not refused"; exit 1; }
"$tool" convert "$work/missing.mid" "$work/x.sng" 2>/dev/null; [ $? -eq 1 ] || { echo "missing file not refused"; exit 1; }
echo "convert: ok"
