#!/usr/bin/env bash
# vim_syntax_test.sh SOURCE_DIR: vim in batch mode, with editors/vim first in its runtime
# path, detects *.script as the file type textstage, loads the syntax without an error,
# and gives each chosen place of the examples its syntax group. A place is a line of the
# table below: the file, a search pattern (vim's, very nomagic), the byte offset from the
# match's start, and the group expected there. Skipped (77) where vim is missing.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: vim_syntax_test.sh SOURCE_DIR" >&2; exit 2; }
source_dir=$(realpath "$1") || exit 2
command -v vim >/dev/null || { echo "vim is not installed: skipped (./dev.sh test installs it)"; exit 77; }
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT;

# file | pattern | offset | group
places='
examples/menu.script|\ menu.script|0|textstageComment
examples/menu.script|\ menu.script|5|textstageComment
examples/menu.script|:menu|0|textstageLabel
examples/menu.script|:menu|3|textstageLabel
examples/menu.script|=C15,1|0|textstageCommand
examples/menu.script|=C15,1|1|textstageSubLetter
examples/menu.script|=C15,1|2|textstageNumber
examples/menu.script|KA1,3,34|0|textstageCommand
examples/menu.script|KA1,3,34|1|textstageSubLetter
examples/menu.script|BA%?@%|1|textstageSubLetter
examples/menu.script|BA%?@%|2|textstageExpansion
examples/menu.script|BA%?@%|5|textstageExpansion
examples/menu.script|BAmenu|0|textstageCommand
examples/menu.script|BAmenu|2|textstageLabelName
examples/menu.script|NA10,,This menu|7|textstageArguments
examples/menu.script|Date %?F%|5|textstageExpansion
examples/menu.script|hour %°O%|5|textstageExpansion
examples/menu.script|QUIT|0|textstageEnd
examples/menu.script|QUIT|3|textstageEnd
examples/words.script|NA1,2,~0|6|textstageTilde
examples/words.script|NA1,2,~0|7|textstageArguments
examples/words.script|name): %0|7|textstageExpansion
examples/words.script|%greeting%|9|textstageExpansion
examples/words.script|lone ~ eats the rest: 100% sure|25|textstageLonePercent
examples/words.script|lone ~ eats the rest: 100% sure|30|textstageLonePercent
examples/words.script|year - 1900|5|textstageArguments
examples/words.script|year - 1900|7|textstageArguments
examples/marquee.script|22,,70,8,"Welcome"|0|textstageCommand
examples/marquee.script|22,,70,8,"Welcome"|1|textstageNumber
examples/marquee.script|22,,70,8,"Welcome"|9|textstageString
examples/marquee.script|22,,70,8,"Welcome"|12|textstageString
examples/breakmodes.script|@one|0|textstageCommand
examples/breakmodes.script|@one|1|textstageDosText
examples/counter.script|\^>A0,+1|2|textstageNumber
examples/counter.script|\^>A0,+1|4|textstageOperator
examples/counter.script|\^>A0,+1|5|textstageNumber
examples/counter.script|BAscore_%°F%|2|textstageLabelName
examples/counter.script|BAscore_%°F%|8|textstageExpansion
examples/counter.script|BCq1no|1|textstageSubLetter
examples/counter.script|BCq1no|2|textstageLabelName
docs/cases/arguments.script|°E|0|textstageVariable
examples/fonts.script|\ check: allow|0|textstageDirective
examples/fonts.script|\ check: allow|8|textstageDirective
docs/cases/text_tokens.script|NA3,0,÷65|6|textstageToken
docs/cases/text_tokens.script|NA1,0,∙|6|textstageToken
'

# The probe: for each place, the group found there, one line each, then the file type
# and the last error message.
{
  echo 'let s:out = []'
  while IFS='|' read -r file pattern offset group; do
    [ -n "$file" ] || continue
    # Each file is read once: vim keeps a stale syntax state when a buffer is read again.
    printf 'if expand("%%:p") !=# %s | execute "edit " . fnameescape(%s) | endif\n' \
      "'$source_dir/$file'" "'$source_dir/$file'"
    printf 'call add(s:out, &filetype)\n'
    printf 'call cursor(1, 1)\n'
    printf 'let s:at = searchpos(%s, "cW")\n' "'\\V' . '${pattern//\'/\'\'}'"
    printf 'call add(s:out, s:at[0] == 0 ? "no match" : synIDattr(synID(s:at[0], s:at[1] + %d, 1), "name"))\n' "$offset"
  done <<<"$places"
  echo 'call add(s:out, "errors: " . v:errmsg)'
  printf 'call writefile(s:out, %s)\n' "'$out/found'"
  echo 'qall!'
} >"$out/probe.vim"

HOME=$out vim -es -N -u NONE -i NONE --cmd "set rtp^=$source_dir/editors/vim" \
  -c 'filetype on' -c 'syntax on' -c "source $out/probe.vim" </dev/null
status=$?
failed=0
[ "$status" = 0 ] || { echo "FAIL: vim ended with status $status"; failed=1; }
[ -f "$out/found" ] || { echo "FAIL: vim wrote no results"; exit 1; }
mapfile -t found <"$out/found"
i=0
while IFS='|' read -r file pattern offset group; do
  [ -n "$file" ] || continue
  filetype=${found[i]} got=${found[i + 1]}
  i=$((i + 2))
  [ "$filetype" = textstage ] || { echo "FAIL: $file has the file type \"$filetype\""; failed=1; }
  [ "$got" = "$group" ] ||
    { echo "FAIL: $file, \"$pattern\" + $offset: $got, not $group"; failed=1; }
done <<<"$places"
[ "${found[i]}" = "errors: " ] || { echo "FAIL: vim said: ${found[i]}"; failed=1; }
[ "$failed" = 0 ] && echo "$((i / 2)) places of the examples in their syntax groups"
exit "$failed"
