#!/bin/sh
# The desktop entries and the software-centre entry pass the freedesktop
# validators with no error, warning or hint, and the newest release in the
# software-centre entry is the version being built.
# Usage: desktop_test.sh PACKAGING_DIR METAINFO VERSION
set -eu
packaging=$1
metainfo=$2
version=$3
fail() { echo "FAIL: $*"; exit 1; }

for entry in "$packaging"/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) || fail "$out"
  [ -z "$out" ] || fail "$out"
done
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release is $newest, the build is $version: add a release entry"
echo "desktop: ok"
