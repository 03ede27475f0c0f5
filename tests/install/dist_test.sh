#!/bin/sh
# The distribution end to end: make-dist.sh builds it from the program
# folder, `install --yes` puts it into an empty folder, and there every file
# is the one of the build byte for byte, the sequencer starts, WIN.INI has
# the new entries with its other lines as they were, and the menu files
# pass desktop-file-validate. A second install replaces the first.
# Usage: dist_test.sh PROGRAM_DIR SOURCE_ROOT
set -eu
bin=$1
root=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

sh "$root/install/dist/make-dist.sh" "$bin" "$work/dist" >/dev/null
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME/install" "$XDG_CONFIG_HOME/orvanta"
printf '[windows]\r\nload=\r\n\r\n[Extensions]\r\ntxt=editor ^.txt\r\n' >"$XDG_CONFIG_HOME/install/WIN.INI"
echo "backend = null" >"$XDG_CONFIG_HOME/orvanta/portdrv.conf"

"$work/dist/install" --yes --target "$work/target" 2>"$work/log" || { cat "$work/log"; fail "install failed"; }

sh "$root/install/dist/make-dist.sh" --list >"$work/list"
[ -s "$work/list" ] || fail "the script lists no files"
tab=$(printf '\t')
while IFS="$tab" read -r source folder dest; do
  original=$bin/$folder$dest
  [ -f "$root/install/dist/$source" ] && original=$root/install/dist/$source
  cmp "$original" "$work/target/$folder$dest" || fail "$folder$dest differs"
done <"$work/list"
[ -x "$work/target/orvanta" ] || fail "the sequencer is not executable"

# Started without a window system of its own, the sequencer runs until
# stopped and finds its resources.
set +e
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 3 "$work/target/orvanta" >"$work/run.log" 2>&1)
started=$?
set -e
[ $started -eq 124 ] || { cat "$work/run.log"; fail "the installed sequencer stopped with $started"; }
if grep -q '^resources:' "$work/run.log"; then cat "$work/run.log"; fail "the sequencer's resources are faulty"; fi

printf '[windows]\r\nload=\r\n\r\n[Extensions]\r\ntxt=editor ^.txt\r\nsng=orvanta ^.sng\r\n\r\n[Orvanta]\r\nVersion=0.1\r\n' >"$work/expected"
cmp "$work/expected" "$XDG_CONFIG_HOME/install/WIN.INI" || fail "WIN.INI is not as expected"
printf '[Orvanta]\nPortDrv=built-in\n' | cmp - "$XDG_CONFIG_HOME/install/SYSTEM.INI" || fail "SYSTEM.INI is not as expected"

entries="$XDG_DATA_HOME/applications/install-orvanta-orvanta.desktop $XDG_DATA_HOME/applications/install-orvanta-readme.desktop $XDG_DATA_HOME/desktop-directories/install-orvanta.directory"
menu=$XDG_CONFIG_HOME/menus/applications-merged/install-orvanta.menu
# shellcheck disable=SC2086
desktop-file-validate $entries || fail "a desktop entry is not valid"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$menu" || fail "the menu is not XML"
grep -qx "Exec=\"$work/target/orvanta\"" "$XDG_DATA_HOME/applications/install-orvanta-orvanta.desktop" ||
  fail "the menu item does not start the installed sequencer"

# Again over the first install: the files are overwritten, the menu
# replaced, the settings set once.
"$work/dist/install" --yes --target "$work/target" 2>"$work/log2" || { cat "$work/log2"; fail "the second install failed"; }
[ "$(ls "$XDG_DATA_HOME/applications" | wc -l)" -eq 2 ] || fail "the second install left other menu items"
cmp "$work/expected" "$XDG_CONFIG_HOME/install/WIN.INI" || fail "the second install changed WIN.INI again"
echo "dist installs: $(wc -l <"$work/list") files"
