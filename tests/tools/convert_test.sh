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
"$tool" convert "$work/missing.mid" "$work/x.sng" 2>"$work/err"; [ $? -eq 1 ] || { echo "missing file not refused"; exit 1; }
grep -qx "orvanta-tool: $work/missing.mid: Can't Open File (No such file or directory)" "$work/err" ||
  { echo "missing file not named:"; cat "$work/err"; exit 1; }

# Every write that fails says the program's message, the file and the
# reason, and exits 1: a MIDI file into a directory's name, a missing
# folder and a full device; the dump into a full output; a song whose
# comments file cannot be written.
fails() {  # EXPECTED-STDERR-LINE COMMAND...
  expected=$1
  shift
  "$@" >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 1 ] || { echo "status $status, not 1: $*"; exit 1; }
  grep -qxF "$expected" "$work/err" || { echo "for $*, stderr was:"; cat "$work/err"; exit 1; }
}
mkdir "$work/dir.mid" "$work/COMMENTS.TXT"
fails "orvanta-tool: $work/dir.mid: Is a directory" "$tool" convert "$work/song.sng" "$work/dir.mid"
fails "orvanta-tool: $work/none/x.mid: No such file or directory" "$tool" convert "$work/song.sng" "$work/none/x.mid"
ln -s /dev/full "$work/full.mid"
fails "orvanta-tool: $work/full.mid: Problem writing to file. Disk may be full. (No space left on device)" \
  "$tool" convert "$work/song.sng" "$work/full.mid"
fails "orvanta-tool: standard output: Problem writing to file. Disk may be full. (No space left on device)" \
  sh -c '"$1" dump "$2" >/dev/full' sh "$tool" "$work/song.sng"
fails "orvanta-tool: $work/COMMENTS.TXT: Is a directory" "$tool" convert "$work/song.sng" "$work/COMMENTS.SNG"
[ -s "$work/COMMENTS.SNG" ] || { echo "the song itself was not written"; exit 1; }
# A read-only folder, met by a user who is not root.
mkdir "$work/ro"
chmod 555 "$work/ro"
if [ "$(id -u)" -ne 0 ]; then
  fails "orvanta-tool: $work/ro/x.mid: Permission denied" "$tool" convert "$work/song.sng" "$work/ro/x.mid"
fi

# A Set Tempo of 0 and time signatures the song cannot hold are dropped
# with a warning line per kind, and the file is still read (status 0).
odd="$work/odd.mid"
printf 'MThd\000\000\000\006\000\000\000\001\001\340MTrk\000\000\000\042' >"$odd"
printf '\000\377\121\003\000\000\000\000\377\121\003\000\000\000' >>"$odd"
printf '\000\377\130\004\004\007\030\010\000\220\074\100\000\377\057\000' >>"$odd"
"$tool" dump "$odd" >"$work/out" 2>"$work/err" || { echo "odd file not read"; cat "$work/err"; exit 1; }
printf '%s\n' "orvanta-tool: warning: $odd: 2 Set Tempos of 0 dropped" \
  "orvanta-tool: warning: $odd: 1 time signature the song cannot hold dropped" | diff - "$work/err" ||
  { echo "warnings not as expected"; exit 1; }
grep -q '^event 1 0 0 1:01:000 90 3c 40$' "$work/out" || { echo "the note of the odd file is missing"; exit 1; }
echo "convert: ok"
