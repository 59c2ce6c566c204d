#!/usr/bin/env bash
# own_programs.sh SCRIPTRT: programs made with scriptrt --program. Each example, made into a
# program that carries the examples' folder, runs headless from another folder to the
# example's screen and status; --extract gives its source back; a program made from a made
# program carries only the new script; a copy cut short or with its length changed is
# refused with status 2; the carried drive has nothing outside it; --program refuses what it
# must and then writes nothing.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: own_programs.sh SCRIPTRT" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
# shellcheck source=tests/case_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../case_lib.sh"
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/elsewhere"
clock=1994-03-05T10:00:00
export GREETING=Hello  # words.script shows it

# Every example, with its words as the program's own; the program runs without them.
for script in "$examples"/*.script; do
  name=$(basename "$script" .script)
  read_words "$examples/$name.words"
  "$scriptrt" --program "$out/$name" --with "$examples" "$script" "${words[@]}" ||
    { fail "$name: --program ended with $?"; continue; }
  read_words "$examples/$name.args"
  (cd "$out/elsewhere" && "$out/$name" --headless --clock "$clock" "${words[@]}" \
    --dump "$out/$name.dump" </dev/null >/dev/null 2>"$out/$name.stderr")
  status=$?
  expected=0
  [ -f "$examples/$name.status" ] && expected=$(<"$examples/$name.status")
  [ "$status" = "$expected" ] || fail "$name: the program ended with $status, not $expected"
  # %0 names the program: the made one has its own name.
  sed "s/(the program's name): SCRIPTRT/(the program's name): ${name^^}$(printf '%*s' $((8 - ${#name})) '')/" \
    "$examples/$name.dump" >"$out/$name.expected"
  cmp -s "$out/$name.expected" "$out/$name.dump" ||
    fail "$name: the program's screen is not the example's: $(diff "$out/$name.expected" "$out/$name.dump" | head -5)"
  if [ -f "$examples/$name.stderr" ]; then
    cmp -s "$examples/$name.stderr" "$out/$name.stderr" || fail "$name: stderr $(<"$out/$name.stderr")"
  fi
  "$scriptrt" --extract "$out/$name" | cmp -s - "$script" || fail "$name: --extract is not the source"
  [ "$name" = title ] || rm -f "$out/$name"  # each is a whole runtime
done

# A made program's messages name it, not the runner it is made of.
(cd "$out/elsewhere" && "$out/title" --headless --drive "$out/none" 2>"$out/named.stderr")
grep -q "^title: --drive " "$out/named.stderr" || fail "a made program's message: $(<"$out/named.stderr")"

# The runner runs a made program too, and a program made from it holds one script only.
cat >"$out/second.script" <<'SCRIPT'
NA3,,a second program
QUIT
SCRIPT
"$scriptrt" --headless --clock "$clock" --dump "$out/title-again.dump" "$out/title" ||
  fail "scriptrt of a made program ended with $?"
cmp -s "$examples/title.dump" "$out/title-again.dump" || fail "scriptrt of a made program: another screen"
"$scriptrt" --program "$out/second" "$out/second.script" || fail "--program second ended with $?"
"$out/second" --program "$out/third" "$out/second.script" 2>"$out/third.stderr" &&
  fail "a made program took --program"
grep -q "unknown option --program" "$out/third.stderr" || fail "a made program on --program: $(<"$out/third.stderr")"
"$scriptrt" --program "$out/remade" "$out/title" || fail "--program of a made program ended with $?"
"$scriptrt" --extract "$out/remade" | cmp -s - "$examples/title.script" ||
  fail "--extract of a program made from a made program"
"$scriptrt" --program "$out/fresh" "$examples/title.script" || fail "--program fresh"
cmp -s "$out/fresh" "$out/remade" ||
  fail "a program made from a made program is not the runtime with the one script"

# Cut short, or its length changed: refused with what is wrong, status 2.
size=$(stat -c %s "$out/title")
head -c $((size - 7)) "$out/title" >"$out/cut" && chmod +x "$out/cut"
cp "$out/title" "$out/flipped"
printf '\x7F' | dd of="$out/flipped" bs=1 seek=$((size - 20)) conv=notrunc status=none
for bad in cut flipped; do
  "$out/$bad" --headless --dump "$out/$bad.dump" >"$out/$bad.out" 2>&1
  status=$?
  [ "$status" = 2 ] || fail "$bad: ended with $status"
  grep -q "^$bad: a program made by --program, damaged or cut short: " "$out/$bad.out" ||
    fail "$bad: $(<"$out/$bad.out")"
  [ ! -e "$out/$bad.dump" ] || fail "$bad: a dump was written"
  "$scriptrt" --extract "$out/$bad" >/dev/null 2>&1 && fail "$bad: --extract took it"
done

# The carried drive is sealed: ".." stops at its root, and the files beside it are not in it.
mkdir -p "$out/carried/sub"
echo "outside" >"$out/outside.txt"
printf 'inside\r\n' >"$out/carried/inside.txt"
cat >"$out/carried/sub/look.script" <<'SCRIPT'
gA..\..\outside.txt
gA..\inside.txt
QUIT
SCRIPT
"$scriptrt" --program "$out/sealed" --with "$out/carried" "$out/carried/sub/look.script" ||
  fail "--program sealed"
(cd "$out" && "$out/sealed" --headless --dump "$out/sealed.dump" 2>/dev/null)
grep -q "outside" "$out/sealed.dump" && fail "the carried drive showed a file outside it"
grep -q "inside" "$out/sealed.dump" || fail "the carried drive lacks its own file"

# A made program exports its own page as scriptrt exports a script (where the build carries
# the player): the page carries the drive the program carries, and takes no --with then.
if "$scriptrt" --web "$out/plain.html" "$out/second.script" 2>/dev/null; then
  (cd "$out/elsewhere" && "$out/sealed" --web "$out/sealed.html") ||
    fail "a made program's --web ended with $?"
  if command -v python3 >/dev/null; then
    python3 - "$out/sealed.html" <<'PY' || fail "the made program's page lacks its carried file"
import base64, re, sys, zlib
page = open(sys.argv[1], encoding="utf-8").read()
data = re.search(r'id="textstage-data">([^<]*)<', page).group(1)
sys.exit(0 if b"inside\r\n" in zlib.decompress(base64.b64decode(data)) else 1)
PY
  fi
  "$out/sealed" --web "$out/sealed-with.html" --with "$out/carried" >"$out/sealed-with.out" 2>&1 &&
    fail "a program carrying its drive took --with for its page"
  grep -q "carries its own drive C:" "$out/sealed-with.out" || fail "--with: $(<"$out/sealed-with.out")"
  [ ! -e "$out/sealed-with.html" ] || fail "a refused page was written"
fi

# What --program refuses, each with status 2 and nothing written.
cp "$scriptrt" "$out/runner"
printf 'ZZ what\nQUIT\n' >"$out/error.script"
printf 'NA1,1,\xC0\nQUIT\n' >"$out/broken.script"
mkdir -p "$out/locked" && chmod 555 "$out/locked"
echo "an older file" >"$out/old"
refused() {  # refused WHAT PATTERN ARGS...: --program ARGS ends with 2, saying PATTERN
  local what=$1 pattern=$2
  shift 2
  "$@" >"$out/refused.out" 2>&1
  local status=$?
  [ "$status" = 2 ] || fail "$what: ended with $status"
  grep -qE -- "$pattern" "$out/refused.out" || fail "$what: $(<"$out/refused.out")"
}
refused "no file" "needs a script file" "$scriptrt" --program "$out/old"
refused "missing file" "missing.script: cannot open the script" \
  "$scriptrt" --program "$out/old" "$out/missing.script"
refused "load error" "broken.script:1:7: malformed UTF-8" \
  "$scriptrt" --program "$out/old" "$out/broken.script"
refused "checker error" "error.script:1:1: error: .*not written, as the script has errors|error.script:1:1: error" \
  "$scriptrt" --program "$out/old" "$out/error.script"
refused "itself" "that is this scriptrt itself" "$out/runner" --program "$out/runner" "$out/second.script"
refused "the script" "that is the script" "$scriptrt" --program "$out/second.script" "$out/second.script"
refused "drive file" "that is a file of drive C:" \
  "$scriptrt" --program "$out/carried/inside.txt" --with "$out/carried" "$out/second.script"
if [ "$(id -u)" != 0 ]; then
  refused "unwritable folder" "cannot write program .*locked/p: Permission denied" \
    "$scriptrt" --program "$out/locked/p" "$out/second.script"
fi
refused "no folder" "cannot write program .*none/p: No such file or directory" \
  "$scriptrt" --program "$out/none/p" "$out/second.script"
refused "with alone" "--with goes with --program" "$scriptrt" --with "$out" "$out/second.script"
[ "$(<"$out/old")" = "an older file" ] || fail "a refused --program changed its OUT"
cmp -s "$scriptrt" "$out/runner" || fail "a refused --program changed the runner"
[ -z "$(find "$out" -name '.*' -newer "$out/old")" ] || fail "a refused --program left a file behind"
chmod 755 "$out/locked"

finish /dev/null
