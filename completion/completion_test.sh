#!/usr/bin/env bash
# completion_test.sh SOURCE_DIR SCRIPTRT STUDYMENU DISKINTRO: the bash completion of the
# three programs, driven as bash drives it (COMP_WORDS, COMP_CWORD, then the function that
# `complete` names): every option that each program's --help lists; the values of options
# by kind; scriptrt's FILE; and --from the labels of the script on the command line.
set -uo pipefail
[ $# -eq 4 ] || { echo "usage: completion_test.sh SOURCE_DIR SCRIPTRT STUDYMENU DISKINTRO" >&2; exit 2; }
source_dir=$(realpath "$1") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
# The programs under their own names, as a user's PATH has them.
mkdir "$out/bin" "$out/work"
for program in "$2" "$3" "$4"; do ln -s "$(realpath "$program")" "$out/bin/$(basename "$program")"; done
export PATH="$out/bin:$PATH"
# shellcheck source=completion/textstage.bash
source "$source_dir/completion/textstage.bash"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

function_of=$(complete -p scriptrt 2>/dev/null | sed -nE 's/.*-F ([^ ]+).*/\1/p')
[ -n "$function_of" ] || { echo "FAIL: no completion function for scriptrt"; exit 1; }
for program in studymenu diskintro; do
  [ "$(complete -p "$program" 2>/dev/null | sed -nE 's/.*-F ([^ ]+).*/\1/p')" = "$function_of" ] ||
    fail "$program has no completion"
done

# complete_line [@N] WORD...: the sorted words offered for WORD number N of the command
# line (default: the last).
complete_line() {
  local cword=""
  if [[ $1 == @* ]]; then cword=${1#@}; shift; fi
  COMP_WORDS=("$@")
  COMP_CWORD=${cword:-$((${#COMP_WORDS[@]} - 1))}
  COMP_LINE="$*"
  # The cursor at the end of the current word.
  local upto="${COMP_WORDS[*]:0:COMP_CWORD+1}"
  COMP_POINT=${#upto}
  COMPREPLY=()
  "$function_of" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {  # expect WANTED [@N] WORD...: that word of the line completes to exactly WANTED
  local wanted=$1 got
  shift
  got=$(complete_line "$@")
  [ "$got" = "$wanted" ] || fail "$* -> [$got], not [$wanted]"
}

# Every option of each program, as its --help lists them, and no other.
for program in scriptrt studymenu diskintro; do
  listed=$("$program" --help | grep -oE '^  --[a-z-]+' | sed 's/^ *//' | sort | tr '\n' ' ' | sed 's/ $//')
  [ -n "$listed" ] || fail "$program --help lists no option"
  expect "$listed" "$program" --
done
expect "--charset --check" scriptrt --ch
expect "--record" studymenu --headless --rec
# Only scriptrt has the script author's options.
expect "--charset" studymenu --ch
expect "" studymenu --che

# File names by kind, from a folder with some of each.
cd "$out/work" || exit 2
mkdir shots tours
touch tour.cast tour.gif tour.pdf tour.txt menu.png talk.script PROGRAM.EXE
cp "$source_dir/examples/menu.script" menu.script
expect "tour.cast tour.gif tours" scriptrt --record to
expect "tour.pdf tours" scriptrt --screens to
expect "tour.cast tour.gif tour.pdf tour.txt tours" scriptrt --headless --dump to
expect "tour.cast tour.gif tour.pdf tour.txt tours" scriptrt --dump = to
expect "tour.cast tour.gif tour.pdf tour.txt tours" scriptrt --program to
expect "tours" scriptrt --program x --with to
expect "menu.png menu.script" studymenu --dump men
expect "shots tours" scriptrt --drive ''
expect "16 256 8 direct" scriptrt --colors ''
expect "click motion off" studymenu --mouse ''
expect "--charset=auto" diskintro --charset=au
expect "auto" diskintro --charset = au
expect "ascii auto utf8" diskintro --charset = ''
# scriptrt's FILE: script sources, DOS program files and folders; after it, its own words.
expect "PROGRAM.EXE menu.script shots talk.script tours" scriptrt --headless ''
expect "PROGRAM.EXE menu.script shots talk.script tours" scriptrt --headless -- ''
expect "tour.cast tour.gif tour.pdf tour.txt tours" scriptrt menu.script to
expect "" studymenu ''

# --from: the labels of the script on the line, before or after the cursor.
expect "0 1 2 3 4 menu wait" @2 scriptrt --from '' menu.script
expect "wait" @3 scriptrt --headless --from w menu.script
# The cursor on the blank before menu.script, as bash hands it over: menu.script is the
# current word, and the line shows where the cursor is.
from_blank() {
  COMP_WORDS=(scriptrt --from menu.script)
  COMP_CWORD=2
  COMP_LINE="scriptrt --from  menu.script"
  COMP_POINT=16
  COMPREPLY=()
  "$function_of" scriptrt menu.script --from
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
got=$(from_blank)
[ "$got" = "0 1 2 3 4 menu wait" ] || fail "--from on the blank before menu.script -> [$got]"
expect "--from=menu" @1 scriptrt --from=m --headless menu.script
expect "menu" @3 scriptrt --from = m menu.script
expect "" scriptrt --from ''
# After FILE every word is the script's: no option there.
expect "" scriptrt menu.script --fr

[ "$failed" = 0 ] && echo "the completion offers the options, values, files and labels it should"
exit "$failed"
