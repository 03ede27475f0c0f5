#!/bin/sh
# Builds the distribution folder: make-dist.sh PROGRAM_DIR OUT_DIR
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
bin=$(cd "$1" && pwd)
out=$2

rm -rf "$out"
mkdir -p "$out"
cp "$here/INSTALL.INF" "$bin/install" "$out/"

# "source<TAB>folder below PROGRAM_DIR" for each file of the script.
awk '
  { sub(/\r$/, ""); sub(/^[ \t]+/, ""); sub(/[ \t]+$/, "") }
  /^;/ || $0 == "" { next }
  /^\[/ { section = toupper($0); if (section == "[END]") exit; next }
  section == "[DIRS]" {
    eq = index($0, "="); n = substr($0, 1, eq - 1) + 0; p = substr($0, eq + 1)
    gsub(/\\/, "/", p); dir[n] = (p == "." ? "" : p "/")
  }
  section == "[FILES]" { split($0, f, ","); sub(/[ \t]+$/, "", f[1]); files[++count] = f[1]; where[count] = f[3] + 0 }
  END { for (i = 1; i <= count; i++) printf "%s\t%s\n", files[i], dir[where[i]] }
' "$here/INSTALL.INF" | while IFS="$(printf '\t')" read -r source folder; do
  original=$bin/$folder$source
  [ -f "$here/$source" ] && original=$here/$source
  case $source in
    *.) packed=${source}_ ;;
    *) packed=${source%?}_ ;;
  esac
  cp "$original" "$out/$source"
  mscompress "$out/$source"
  rm "$out/$source"
  [ "${source}_" = "$packed" ] || mv "$out/${source}_" "$out/$packed"
  chmod --reference="$original" "$out/$packed"
  touch -r "$original" "$out/$packed"
done
echo "distribution in $out"
