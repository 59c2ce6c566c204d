#!/usr/bin/env bash
# program_files.sh SCRIPTRT MKSCRIPT: DOS program files made here (an mkscript image behind
# a DOS program header and some code, start-up code behind it) run in scriptrt as their
# source does, with %0 the program file's own name; --extract gives their source back, also
# one whose first line starts with "MZ"; a file that is neither a program file with its
# script nor a source is refused; and --check ends with the statuses it promises.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: program_files.sh SCRIPTRT MKSCRIPT" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
mkscript=$(realpath "$2") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# dos_header: the 32 bytes of a DOS program header (two paragraphs, three pages), then code.
dos_header() {
  printf 'MZ\x90\x00\x03\x00\x00\x00\x02\x00\x00\x00\xFF\xFF\x00\x00\xB8\x00\x00\x00'
  printf '\x00\x00\x00\x00\x1C\x00\x00\x00\x00\x00\x00\x00\xB8\x00\x4C\xCD\x21'
}

# program_file SOURCE EXE: the image of SOURCE wrapped as a DOS program file.
program_file() {
  "$mkscript" "$1" "$out/image.cc" kScript || return 1
  {
    dos_header
    local byte
    for byte in $(grep -o '0x[0-9A-F][0-9A-F]' "$out/image.cc"); do printf "\\x${byte#0x}"; done
    printf '\xFA\x00QUIT\x00\x8C\xC8'
  } >"$2"
}

run() {  # run DUMP FILE...: a headless run with a dump
  local dump=$1
  shift
  "$scriptrt" --headless --clock 1994-03-05T10:00:00 --drive "$out/drive" --dump "$dump" "$@"
}

mkdir -p "$out/drive/GAMES"
cat >"$out/screen.script" <<'SCRIPT'
=B
=A14,1
5A2,5,20,4,2
NA3,7,┤ from a program ├
QUIT
SCRIPT
program_file "$out/screen.script" "$out/drive/GAMES/SHOW.EXE" || fail "no program file made"
run "$out/source.dump" "$out/screen.script"
run "$out/program.dump" "$out/drive/GAMES/SHOW.EXE"
cmp -s "$out/source.dump" "$out/program.dump" || fail "the program file's screen differs from its source's"
"$scriptrt" --extract "$out/drive/GAMES/SHOW.EXE" | cmp -s - "$out/screen.script" ||
  fail "--extract of the program file is not its source"

printf 'NA0,0,%%0 %%?E%% %%?D%%\nQUIT\n' >"$out/name.script"
program_file "$out/name.script" "$out/drive/GAMES/NAMED.EXE"
run "$out/name.dump" "$out/drive/GAMES/NAMED.EXE"
[ "$(sed -n 2p "$out/name.dump" | sed 's/ *$//')" = "NAMED NAMED.EXE GAMES" ] ||
  fail "%0 %?E% %?D% of the program file: $(sed -n 2p "$out/name.dump")"

# A first line that starts with "MZ" (no command: the line does nothing) comes back from
# --extract, and the source runs as the program file does.
printf 'MZ is not a command letter\n=B\nNA3,7,a source that starts with MZ\nQUIT\n' >"$out/mz.script"
program_file "$out/mz.script" "$out/drive/MZ.EXE" || fail "no program file made"
"$scriptrt" --extract "$out/drive/MZ.EXE" >"$out/mz.extracted" || fail "--extract of MZ.EXE failed"
cmp -s "$out/mz.extracted" "$out/mz.script" || fail "--extract of MZ.EXE is not its source"
run "$out/mz-program.dump" "$out/drive/MZ.EXE"
run "$out/mz-source.dump" "$out/mz.extracted"
grep -q "a source that starts with MZ" "$out/mz-source.dump" || fail "the extracted source did not run"
cmp -s "$out/mz-source.dump" "$out/mz-program.dump" || fail "the extracted source's screen differs"

{ dos_header && printf ' KoDe=B\x00QUIT\x00'; } >"$out/BARE.EXE"
message=$("$scriptrt" --headless "$out/BARE.EXE" 2>&1)
[ $? -eq 2 ] || fail "a program file without a marker does not end with status 2"
[ "$message" = "$out/BARE.EXE: neither a DOS program file with a script (no marker \" KoDe:\" in it) nor a script source ($out/BARE.EXE:1:3: malformed UTF-8)" ] ||
  fail "no marker: $message"
printf 'MZ\x01\x02 KoDe:=B\x00QUIT\x00' >"$out/HEADLESS.EXE"
message=$("$scriptrt" --check "$out/HEADLESS.EXE" 2>&1)
[ $? -eq 2 ] || fail "a file without a DOS program header does not end --check with status 2"
[ "$message" = "$out/HEADLESS.EXE: neither a DOS program file with a script (no DOS program header) nor a script source ($out/HEADLESS.EXE:1:13: a NUL character (U+0000): a script line cannot hold one)" ] ||
  fail "no header: $message"
{ dos_header && printf ' KoDe:=B\x00NA1,1,x\x00'; } >"$out/CUT.EXE"
message=$("$scriptrt" --check "$out/CUT.EXE" 2>&1)
[ $? -eq 2 ] || fail "a program file without an end line does not end --check with status 2"
[ "$message" = "$out/CUT.EXE: the script behind the marker \" KoDe:\" at offset 37 has no end line (a NUL-ended line beginning \"QU\")" ] ||
  fail "no end line: $message"

# --check: 0 clean or with warnings, 1 with an error or (--strict) a warning, 2 not loaded.
printf '=B\nQUIT\n' >"$out/clean.script"
printf 'NA30,0,x\nQUIT\n' >"$out/warned.script"
printf 'BAnowhere\nQUIT\n' >"$out/wrong.script"
expect_status() {
  local want=$1
  shift
  "$scriptrt" "$@" 2>/dev/null
  local got=$?
  [ $got -eq "$want" ] || fail "scriptrt $* ended with $got, not $want"
}
expect_status 0 --check "$out/clean.script"
expect_status 0 --strict --check "$out/clean.script"
expect_status 0 --check "$out/warned.script"
expect_status 1 --check --strict "$out/warned.script"
expect_status 1 --check "$out/wrong.script"
expect_status 2 --check "$out/missing.script"
expect_status 2 --check
expect_status 2 --extract "$out/missing.script"
message=$("$scriptrt" --extract "$out/clean.script" 2>&1 >/dev/full)
[ $? -eq 2 ] && [ "$message" = "scriptrt: --extract: cannot write the source to standard output" ] ||
  fail "--extract to a full disk said: $message"
message=$(cd "$out" && "$scriptrt" --check wrong.script 2>&1)
[ "$message" = "wrong.script:1:3: error: no label \"nowhere\" for this jump [missing-label]" ] || fail "--check said: $message"
exit $failed
