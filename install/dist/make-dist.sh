#!/bin/sh
# Builds the distribution folder: make-dist.sh PROGRAM_DIR OUT_DIR
# (make-dist.sh --list prints the files of the script, one a line:
# source, folder below the install path, destination, split by tabs).
#
# OUT_DIR gets INSTALL.INF, the installer `install`, and every file the
# script's [Files] names, taken from where it lies in the build's program
# folder PROGRAM_DIR (its [Dirs] folder below it) or, for README.TXT, from
# beside this script. Each is compressed by Debian's mscompress, which
# writes NAME_; the file is then renamed to the name under which the
# installer looks for it (the last character replaced by "_", or "_"
# appended to a name ending in "."), with the permission bits and the
# modification time of the original.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

list() {
  awk '
  { sub(/\r$/, ""); sub(/^[ \t]+/, ""); sub(/[ \t]+$/, "") }
  /^;/ || $0 == "" { next }
  /^\[/ { section = toupper($0); if (section == "[END]") exit; next }
  section == "[DIRS]" {
    eq = index($0, "="); n = substr($0, 1, eq - 1) + 0; p = substr($0, eq + 1)
    gsub(/\\/, "/", p); dir[n] = (p == "." ? "./" : p "/")
  }
  section == "[FILES]" {
    n = split($0, f, ","); for (i = 1; i <= n; i++) gsub(/^[ \t]+|[ \t]+$/, "", f[i])
    source[++count] = f[1]; dest[count] = f[2]; where[count] = f[3] + 0
  }
  END { for (i = 1; i <= count; i++) printf "%s\t%s\t%s\n", source[i], dir[where[i]], dest[i] }
  ' "$here/INSTALL.INF"
}
if [ "${1:-}" = "--list" ]; then
  list
  exit 0
fi

bin=$(cd "$1" && pwd)
out=$2
rm -rf "$out"
mkdir -p "$out"
cp "$here/INSTALL.INF" "$out/"
cp "$bin/orvanta-install" "$out/install"

# One file: compressed, renamed, and given its original's mode and time.
pack() {
  source=$1 original=$2
  case $source in
    *.) packed=${source}_ ;;
    *) packed=${source%?}_ ;;
  esac
  if [ "$(wc -c <"$original")" -lt 16 ]; then
    # mscompress writes wrong data for files under 16 bytes; such a file
    # goes in as it is, which the installer copies unchanged.
    cp "$original" "$out/$packed"
  else
    cp "$original" "$out/$source"
    mscompress "$out/$source"
    rm "$out/$source"
    [ "${source}_" = "$packed" ] || mv "$out/${source}_" "$out/$packed"
  fi
  chmod --reference="$original" "$out/$packed"
  touch -r "$original" "$out/$packed"
}

# The files are packed side by side; mscompress takes its time.
list | {
  pids=""
  while IFS="$(printf '\t')" read -r source folder dest; do
    original=$bin/$folder$dest
    [ -f "$here/$source" ] && original=$here/$source
    pack "$source" "$original" &
    pids="$pids $!"
  done
  for pid in $pids; do wait "$pid"; done
}
echo "distribution in $out"
