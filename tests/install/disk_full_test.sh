#!/bin/sh
# A full disk during a scripted install: the installer names the file and
# the system's reason, fails, and leaves no partial file; the old version
# of the file stays. The target's file system is a 1 MB tmpfs in a user
# and mount namespace of the test's own; where the system allows no such
# namespace the test is skipped (exit 77).
# Usage: disk_full_test.sh INSTALL
set -eu
install=$1
unshare -rm true 2>/dev/null || { echo "no user namespaces here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$work/dist" "$work/disk"

seq 1 400000 >"$work/big"   # 2.7 MB of text
printf 'a small file first, which fits\n' >"$work/small"
mscompress "$work/big" "$work/small"
mv "$work/big_" "$work/dist/bi_"
mv "$work/small_" "$work/dist/smal_"
printf '[Dirs]\n1=.\n[Files]\nsmall,small,1,1\nbig,big,1,1\n' >"$work/dist/INSTALL.INF"

export install work
unshare -rm sh -c '
  mount -t tmpfs -o size=1m tmpfs "$work/disk"
  mkdir "$work/disk/target"
  echo "the old version" >"$work/disk/target/big"
  set +e
  "$install" --yes --target "$work/disk/target" --source "$work/dist" 2>"$work/err"
  echo $? >"$work/code"
  ls -A "$work/disk/target" >"$work/left"
  cat "$work/disk/target/big" >"$work/old"
'
fail() { cat "$work/err"; echo "$*"; exit 1; }
[ "$(cat "$work/code")" -eq 1 ] || fail "exit $(cat "$work/code"), not 1"
grep -qF "Cannot create destination file $work/disk/target/big:" "$work/err" || fail "the file is not named"
grep -qF "No space left on device" "$work/err" || fail "the reason is not given"
[ "$(cat "$work/left")" = "big
small" ] || fail "left behind: $(cat "$work/left")"
[ "$(cat "$work/old")" = "the old version" ] || fail "the old file was lost"
echo "a full disk is reported and leaves nothing partial"
