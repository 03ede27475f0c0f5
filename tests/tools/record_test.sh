#!/bin/sh
# orvanta-tool record, run as a user runs it: a take on the simulated clock
# is saved as a song file that the tool reads back; wrong command lines are
# refused with status 2.
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" record "$work/take.sng" --seconds 1 --backend virtual --track 3 >/dev/null
# One second at 120 bpm and 480 ticks per quarter note is 960 ticks: the
# take's track ends there.
"$tool" dump "$work/take.sng" | grep -q '^event 3 0 960 ' || { echo "no take on track 3"; exit 1; }

set +e
for args in "" "--seconds 1" "$work/x.sng" "$work/x.sng --seconds 0" "$work/x.sng --seconds 1 --track 65"; do
  # shellcheck disable=SC2086
  "$tool" record $args >/dev/null 2>&1
  [ $? -eq 2 ] || { echo "not refused: record $args"; exit 1; }
done
echo "record: ok"
