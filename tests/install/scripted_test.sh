#!/bin/sh
# install --yes as a packager meets it: its exit codes, and scripts and
# distributions that must be refused with a message while nothing is
# written (traversal, absolute and drive paths, INI injection, a link among
# the files, a damaged compressed file, a missing disk).
# Usage: scripted_test.sh INSTALL
set -eu
install=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"

# --help and --version answer on standard output; a wrong word is exit 2.
"$install" --help | grep -q -- '--yes --target DIR' || fail "--help"
"$install" --version | grep -q '^install (Orvanta) ' || fail "--version"
status=0; "$install" --frobnicate 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "a wrong option gave $status"

# A distribution of one program and one text, both compressed.
dist=$work/dist
mkdir -p "$dist"
printf '#!/bin/sh\necho the sequencer\n' >"$work/prog"
chmod 755 "$work/prog"
printf 'Read this before you start.\n' >"$work/README.TXT"
for f in prog README.TXT; do
  mscompress "$work/$f"
done
mv "$work/prog_" "$dist/pro_"
mv "$work/README.TXT_" "$dist/README.TX_"
chmod 755 "$dist/pro_"
head='[Application]
AppName=Test
DefDir=C:\TEST
DefPMGroup=TEST.GRP,Test
[Disks]
1=Test Disk
[Dirs]
1=.
2=DOCS'
good="$head
[Files]
prog,prog,1,1
README.TXT,README.TXT,2,1
[PM Info]
prog,Test Program
[WIN.INI Info]
Test,Installed,yes"

# run EXPECTED_EXIT SCRIPT [ARGS...]: installs with SCRIPT as INSTALL.INF
# into a fresh target; the error output is in $work/err.
run() {
  expected=$1 script=$2
  shift 2
  rm -rf "$work/target" "$HOME/.config" "$HOME/.local"
  printf '%s\n' "$script" >"$dist/INSTALL.INF"
  set +e
  "$install" --yes --target "$work/target" --source "$dist" "$@" 2>"$work/err"
  code=$?
  set -e
  [ "$code" -eq "$expected" ] || { cat "$work/err"; fail "exit $code, not $expected, for: $script"; }
}
says() { grep -qF -- "$1" "$work/err" || { cat "$work/err"; fail "the message does not say \"$1\""; }; }
nothing_written() {
  [ ! -e "$work/target" ] || fail "the target was made"
  [ ! -e "$HOME/.config" ] && [ ! -e "$HOME/.local" ] || fail "settings or menu files were written"
}

# Usage errors.
for args in "--yes" "--target $work/target" "--yes --target" "--bogus"; do
  set +e
  # shellcheck disable=SC2086
  "$install" $args 2>/dev/null
  code=$?
  set -e
  [ "$code" -eq 2 ] || fail "\"install $args\" exits $code, not 2"
done

# A good install, then one whose menu cannot be written (exit 3: installed
# without the group, the settings written all the same).
run 0 "$good"
cmp "$work/prog" "$work/target/prog" || fail "the program differs"
[ -x "$work/target/prog" ] || fail "the program is not executable"
cmp "$work/README.TXT" "$work/target/DOCS/README.TXT" || fail "the read-me differs"
grep -qx 'Installed=yes' "$HOME/.config/install/WIN.INI" || fail "WIN.INI lacks the entry"
rm -rf "$work/target" "$HOME/.config" "$HOME/.local"
mkdir -p "$HOME/.local"
: >"$HOME/.local/share"
set +e
"$install" --yes --target "$work/target" --source "$dist" 2>"$work/err"
code=$?
set -e
[ "$code" -eq 3 ] || { cat "$work/err"; fail "exit $code, not 3, without a writable menu"; }
says "could not add the application"
grep -qx 'Installed=yes' "$HOME/.config/install/WIN.INI" || fail "WIN.INI lacks the entry"
rm -f "$HOME/.local/share"

# Scripts refused whole, naming the line, before anything is written: the
# good script with a section and one faulty line after it.
faulty=$(($(printf '%s\n' "$good" | wc -l) + 2))
while IFS='|' read -r section line text; do
  run 1 "$good
$section
$line"
  says "line $faulty: "
  says "$text"
  nothing_written
done <<'CASES'
[Files]|A,../../../evil,1,1|plain file name
[Files]|A,/etc/passwd,1,1|plain file name
[Files]|..\A,A,1,1|plain file name
[Dirs]|3=..\..\ETC|climbs out
[Dirs]|3=/etc|absolute
[Dirs]|3=C:\WINDOWS|drive
[Files]|A,A,7,1|not in [Dirs]
[PM Info]|..\prog,Evil|plain file name
[WIN.INI Info]|a]b,k,v|"[" or "]"
[WIN.INI Info]|s,k=v,x|"="
[SYSTEM.INI Info]|s,;k,x|start with
CASES

# A link among the distribution's files is not followed.
mv "$dist/pro_" "$work/pro_"
ln -s "$work/pro_" "$dist/pro_"
run 1 "$good"
says "is a symbolic link"
says "has not been successfully installed"
[ ! -e "$work/target/prog" ] || fail "a linked source was copied"
rm "$dist/pro_"
mv "$work/pro_" "$dist/pro_"

# A damaged compressed file is named, and nothing takes its place.
cp "$dist/README.TX_" "$work/README.TX_"
head -c 20 "$work/README.TX_" >"$dist/README.TX_"
run 1 "$good"
says "The $dist/README.TX_ file is damaged"
[ ! -e "$work/target/DOCS/README.TXT" ] || fail "a damaged file was installed"
[ "$(ls -A "$work/target/DOCS")" = "" ] || fail "a damaged file left something behind"
mv "$work/README.TX_" "$dist/README.TX_"

# A missing disk fails, naming its label.
mv "$dist/README.TX_" "$work/README.TX_"
run 1 "$good"
says "Install needs the following disk: Test Disk"
mv "$work/README.TX_" "$dist/README.TX_"

# A second install while one runs does nothing; a scripted one says so.
rm -rf "$work/target"
mkdir -p "$HOME/.config/install"
set +e
flock "$HOME/.config/install/install.lock" "$install" --yes --target "$work/target" --source "$dist" 2>"$work/err"
code=$?
set -e
[ "$code" -eq 1 ] || { cat "$work/err"; fail "exit $code, not 1, beside a running install"; }
says "another install is running"
[ ! -e "$work/target" ] || fail "a second install wrote the target"

# No script at all.
rm "$dist/INSTALL.INF"
set +e
"$install" --yes --target "$work/target" --source "$dist" 2>"$work/err"
code=$?
set -e
[ "$code" -eq 1 ] || fail "exit $code without a script"
says "The $dist/INSTALL.INF file cannot be found"
echo "scripted installs refuse what they must"
