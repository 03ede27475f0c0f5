#!/bin/sh
# orvanta-tool with older song files and instrument databases, end to end:
# an older song dumps as worked out (tests/tools/rich-extended.dump: times
# at 240 ticks doubled, the header's tempo the conductor's start with its
# ramp computed anew, kind codes converted or dropped, the extension in the
# reserved bytes) and converts to a song file that dumps the same; a
# damaged one is refused with its message and no output; a database lists
# its records last first.
set -eu
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../fuzz/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" dump "$corpus/oldsong/rich-extended.sng" > "$work/older.dump"
diff "$here/rich-extended.dump" "$work/older.dump"
"$tool" convert "$corpus/oldsong/rich-extended.sng" "$work/new.sng"
"$tool" dump "$work/new.sng" > "$work/new.dump"
diff "$here/rich-extended.dump" "$work/new.dump"

set +e
"$tool" convert "$corpus/oldsong/cut-in-events.sng" "$work/cut.sng" 2> "$work/err"
status=$?
set -e
[ $status -eq 1 ] || { echo "a damaged older file gave exit $status"; exit 1; }
[ ! -e "$work/cut.sng" ] || { echo "a damaged older file left an output file"; exit 1; }
grep -q "Problem reading file." "$work/err" || { cat "$work/err"; exit 1; }
grep -q "file ends in the events of track 2" "$work/err" || { cat "$work/err"; exit 1; }

"$tool" instruments "$corpus/instruments/three.db" > "$work/list"
printf '%s\n' \
  'instrument 0 "Strings" port=0 chan=2 patch=34 bank=0' \
  'instrument 1 "Piano" port=0 chan=2 patch=34 bank=0' \
  'instrument 2 "Bass" port=0 chan=2 patch=34 bank=0' | diff - "$work/list"
set +e
"$tool" instruments "$work/missing.db" 2> "$work/err"; status=$?
set -e
[ $status -eq 1 ] || { echo "a missing database gave exit $status"; exit 1; }
grep -q "missing.db: No such file or directory" "$work/err" || { cat "$work/err"; exit 1; }
echo "older files and instruments: ok"
