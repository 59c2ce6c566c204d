#!/usr/bin/env bash
# output_files.sh SCRIPTRT: the files a run writes (--dump, --record, dump: tokens). "-"
# is standard output; a write that fails part way leaves the old file as it was (status
# 125); a target that is the run's own input, or that another target names too, is refused
# with status 2 before anything runs; and a file name's control characters reach standard
# error escaped.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: output_files.sh SCRIPTRT" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
cd "$out" || exit 2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

headless() { "$scriptrt" --headless --clock 1994-03-05T10:00:00 "$@" </dev/null; }
# expect STATUS MESSAGE COMMAND...: the command ends with STATUS and says MESSAGE on
# standard error (nothing when MESSAGE is empty).
expect() {
  local want=$1 message=$2
  shift 2
  local got err
  err=$("$@" 2>&1 >/dev/null)
  got=$?
  [ "$got" -eq "$want" ] || fail "$* ended with $got, not $want ($err)"
  [ "$err" = "$message" ] || fail "$* said: $err"
}

mkdir drive
printf 'NA0,0,a screen\nQUIT\n' >drive/s.scr
printf 'a study of the drive\n' >drive/notes.txt
for row in $(seq 0 24); do printf 'NA%d,0,%079d\n' "$row" "$row"; done >drive/full.scr
echo QUIT >>drive/full.scr
printf 'screen\n' >keep.txt
cp drive/s.scr s.scr.before
cp drive/notes.txt notes.before

# "-" is standard output, never a file named "-".
headless --dump - drive/s.scr >stdout.dump || fail "--dump - failed"
[ "$(head -c 12 stdout.dump)" = "screen mode=" ] || fail "--dump - wrote: $(head -c 40 stdout.dump)"
headless --record - drive/s.scr >stdout.cast || fail "--record - failed"
[ "$(head -c 13 stdout.cast)" = '{"version": 2' ] || fail "--record - wrote: $(head -c 40 stdout.cast)"
[ ! -e - ] && [ ! -e drive/- ] || fail "a file named - was made"
expect 125 "scriptrt: cannot write dump to standard output: No space left on device" \
  sh -c '"$@" >/dev/full' sh "$scriptrt" --headless --dump - drive/s.scr

# A write cut short by a file-size limit (1 KiB, SIGXFSZ ignored) leaves the old file.
limited() { (ulimit -f 1 && trap '' XFSZ && exec "$scriptrt" --headless "$@" </dev/null); }
for option in --dump --record dump; do
  printf 'the good old file\n' >old.out
  if [ $option = dump ]; then
    expect 125 "headless: cannot write dump old.out: File too large" \
      limited --keys dump:old.out drive/full.scr
  else
    kind=dump
    [ $option = --record ] && kind=recording
    expect 125 "scriptrt: cannot write $kind old.out: File too large" \
      limited $option old.out drive/full.scr
  fi
  [ "$(cat old.out)" = "the good old file" ] || fail "$option cut short left: $(head -c 40 old.out)"
  leftover=$(ls -A | grep -c old.out)
  [ "$leftover" -eq 1 ] || fail "$option cut short left $(ls -A)"
done

# Never the input as output: the script, a file of the drive, one file for two targets.
for target in --dump --record; do
  expect 2 "scriptrt: $target drive/s.scr: that is the script the run reads" \
    headless $target drive/s.scr drive/s.scr
done
expect 2 "scriptrt: dump:./drive/s.scr (--keys): that is the script the run reads" \
  headless --keys dump:./drive/s.scr drive/s.scr
expect 2 "scriptrt: --dump drive/notes.txt: that is a file of drive C: ($out/drive), which the run reads" \
  headless --dump drive/notes.txt drive/s.scr
expect 2 "scriptrt: --dump x.txt and --record ./x.txt name the same file" \
  headless --dump x.txt --record ./x.txt drive/s.scr
expect 2 "scriptrt: --dump keep.txt and dump:$out/keep.txt (--keys) name the same file" \
  headless --keys "dump:$out/keep.txt" --dump keep.txt drive/s.scr
expect 2 "scriptrt: --dump - and --record - name the same file" \
  headless --dump - --record - drive/s.scr
cmp -s drive/s.scr s.scr.before || fail "the script was overwritten"
cmp -s drive/notes.txt notes.before || fail "the drive's file was overwritten"
[ "$(cat keep.txt)" = screen ] || fail "a refused run wrote keep.txt"
[ ! -e x.txt ] || fail "a refused run wrote x.txt"
# A new file in the drive is fine, and so is the same dump again, and one file for several
# dump: tokens (each writes the screen at its moment).
expect 0 "" headless --dump drive/shot.txt drive/s.scr
expect 0 "" headless --dump drive/shot.txt --keys "dump:drive/a.png dump:drive/a.png" drive/s.scr
# Several dumps and recordings of one run each write their file; one named twice is refused.
expect 0 "" headless --dump both.txt --dump both.png --record both.cast --record both.gif drive/s.scr
for f in both.txt both.png both.cast both.gif; do [ -s "$f" ] || fail "$f was not written"; done
head -c 6 both.gif | grep -q GIF89a || fail "both.gif is no GIF"
expect 2 "scriptrt: --dump twice.txt and --dump ./twice.txt name the same file" \
  headless --dump twice.txt --dump ./twice.txt drive/s.scr
expect 2 "scriptrt: --record r.gif and --record r.gif name the same file" \
  headless --record r.gif --record r.gif drive/s.scr
[ ! -e twice.txt ] && [ ! -e r.gif ] || fail "a refused run wrote its dump or recording"

# Control characters of a file name are escaped in every message.
esc=$'\e' bel=$'\a'
err=$(headless --record "no${esc}]0;x${bel}dir/r.cast" drive/s.scr 2>&1 >/dev/null)
[ "$err" = 'scriptrt: cannot write recording no\x1B]0;x\x07dir/r.cast: No such file or directory' ] ||
  fail "--record said: $(printf %q "$err")"
err=$("$scriptrt" --watch "no${esc}[31mdir/s.scr" 2>&1 </dev/null >/dev/null)
[ "$err" = 'scriptrt: no\x1B[31mdir: cannot watch the folder: No such file or directory' ] ||
  fail "--watch said: $(printf %q "$err")"
exit $failed
