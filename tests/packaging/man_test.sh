#!/bin/sh
# The manual pages format with no warning from groff or man, and the tool's
# page names every command and option its --help lists.
# Usage: man_test.sh MAN_DIR ORVANTA_TOOL
set -eu
mandir=$1
tool=$2
fail() { echo "FAIL: $*"; exit 1; }

for page in "$mandir"/*.1; do
  out=$(groff -man -ww -z -Tutf8 "$page" 2>&1) || fail "$page: groff failed"
  [ -z "$out" ] || fail "$page: $out"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "$page: man failed"
  [ -z "$out" ] || fail "$page: $out"
done

# In roff a dash in an option is written "\-".
page="$mandir/orvanta-tool.1"
words=$("$tool" --help | grep -o -- '--[a-z-]*' | sort -u)
words="$words $("$tool" --help | sed -n 's/^  \([a-z]*\)  .*/\1/p')"
for word in $words; do
  roff=$(printf '%s' "$word" | sed 's/-/\\\\-/g')
  grep -q -- "$roff" "$page" || fail "orvanta-tool.1 does not mention $word"
done
echo "man: ok"
