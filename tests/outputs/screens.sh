#!/usr/bin/env bash
# screens.sh STUDYMENU SAME_PIXELS: --screens on a scripted tour of studymenu. The screen at
# each wait for a key is a picture, numbered in order, and from the menu on each is the
# picture that a dump: token placed behind the key before it writes (a dump waits for the
# program to take the keys before it, and is written as it begins to wait again); the
# index shows every screen with its time; as text dumps they are the same screens; the
# PDF has a page a screen, its first page (by pdftoppm) the first picture.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: screens.sh STUDYMENU SAME_PIXELS" >&2; exit 2; }
studymenu=$(realpath "$1") || exit 2
same_pixels=$(realpath "$2") || exit 2
studies=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../programs/studymenu/studies" && pwd)
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The menu from 20 s on: each key taken gives a new wait; behind a key that leads straight
# to the next wait (not through the timed steps of a window closing), a dump.
keys="wait:20s dump:$out/d1.png"
n=1
dumped=(1)  # the keys (counting the menu's first wait as 1) whose screen has a dump
for key in Down Down Enter PgDn PgDn Esc; do
  n=$((n + 1))
  keys="$keys wait:1s $key"
  case $key in
    Enter | Esc) ;;
    *) keys="$keys dump:$out/d$n.png" dumped+=("$n") ;;
  esac
done
run() {  # run SCREENS: the tour with --screens SCREENS; its status must be the program's 0
  "$studymenu" --headless --clock 1994-03-05T10:00:00 --drive "$studies" --screens "$1" \
    --keys "$keys wait:9s Esc" >"$out/stdout" 2>"$out/stderr"
  local status=$?
  [ "$status" = 0 ] || fail "--screens $1: status $status: $(<"$out/stderr")"
}
run "$out/shots"
count=$(ls "$out/shots"/screen-*.png | wc -l)
shot() { printf '%s/shots/screen-%03d.png' "$out" "$1"; }
# The title sequence's waits come before the menu's: the menu's first is dump 1's screen.
first=0
for j in $(seq 1 "$count"); do
  if "$same_pixels" "$(shot "$j")" "$out/d1.png" >/dev/null 2>&1; then first=$((j - 1)); break; fi
done
[ "$first" -ge 1 ] || fail "no screen before the menu's, or none is dump 1 ($count screens)"
for i in "${dumped[@]}"; do
  "$same_pixels" "$(shot $((first + i)))" "$out/d$i.png" >/dev/null ||
    fail "screen $((first + i)) is not dump $i"
done
[ "$(grep -c '<figure' "$out/shots/index.html")" = "$count" ] || fail "index.html: not $count screens"
grep -q "Screen $count at 0:" "$out/shots/index.html" || fail "index.html has no time for the last"
grep -q "<img src=\"screen-001.png\"" "$out/shots/index.html" || fail "index.html shows no picture"

# The same screens as text dumps, through a pattern.
run "$out/text/s%02d.txt"
[ "$(ls "$out/text"/s*.txt | wc -l)" = "$count" ] || fail "the text screens are not $count"
head -1 "$out/text/s01.txt" | grep -q "^screen mode=3" || fail "s01.txt is no dump"

# A PDF: a page a screen, the first one the first picture.
if command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null; then
  run "$out/tour.pdf"
  pages=$(pdfinfo "$out/tour.pdf" | sed -n 's/^Pages: *//p')
  [ "$pages" = "$count" ] || fail "the PDF has $pages pages for $count screens"
  pdftoppm -png -r 72 -f 1 -singlefile "$out/tour.pdf" "$out/page1"
  "$same_pixels" "$out/page1.png" "$out/shots/screen-001.png" >/dev/null ||
    fail "the PDF's first page is not the first screen"
  last=$(printf '%03d' "$count")
  pdftoppm -png -r 72 -f "$count" -singlefile "$out/tour.pdf" "$out/pagez"
  "$same_pixels" "$out/pagez.png" "$out/shots/screen-$last.png" >/dev/null ||
    fail "the PDF's last page is not the last screen"
else
  echo "pdfinfo or pdftoppm missing (poppler-utils): the PDF is not checked"
fi

# What --screens refuses before the run.
"$studymenu" --headless --screens "$out/s%s.png" >/dev/null 2>"$out/err" && fail "a bad pattern ran"
grep -q "one %d" "$out/err" || fail "a bad pattern: $(<"$out/err")"
"$studymenu" --headless --screens - >/dev/null 2>"$out/err" && fail "--screens - ran"
[ "$failed" = 0 ] && echo "$count screens, each a picture, a text dump and a page"
exit "$failed"
