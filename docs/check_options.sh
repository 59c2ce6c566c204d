#!/usr/bin/env bash
# check_options.sh SCRIPTRT SOURCE_DIR: every option that `SCRIPTRT --help` lists has an
# entry in docs/language.md (a table row beginning "| `--option") and in the manual page
# scriptrt(1) (an ".It Fl \-option" line), and neither names an option that --help lacks;
# every --keys token that --help lists (a key's name, or a token's "name:") is in both.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: check_options.sh SCRIPTRT SOURCE_DIR" >&2; exit 2; }
help=$("$1" --help) || { echo "$1 --help failed" >&2; exit 2; }
from_help=$(grep -oE '^  --[a-z-]+' <<<"$help" | sed 's/^ *//' | sort -u)
from_doc=$(grep -oE '^\| `--[a-z-]+' "$2/docs/language.md" | sed 's/^| `//' | sort -u)
from_man=$(grep -oE '^\.It Fl \\-[a-z-]+' "$2/man/scriptrt.1" | sed 's/^\.It Fl \\-/--/' | sort -u)
status=0
compare() {
  local what=$1 listed=$2 missing extra
  missing=$(comm -23 <(echo "$from_help") <(echo "$listed"))
  extra=$(comm -13 <(echo "$from_help") <(echo "$listed"))
  [ -z "$missing" ] || { echo "--help lists options that $what lacks:" $missing; status=1; }
  [ -z "$extra" ] || { echo "$what names options that --help lacks:" $extra; status=1; }
}
compare docs/language.md "$from_doc"
compare man/scriptrt.1 "$from_man"
# The key tokens: the words of the --keys part of --help that name a key (Enter, F1, Ctrl-C;
# not the placeholders in capitals), a token with a value (its "name:") or a button.
keys_help=$(sed -n '/^--keys tokens/,/^$/p' <<<"$help" | tail -n +2)
tokens=$(tr -s ' ' '\n' <<<"$keys_help" | grep -E '^([A-Z][A-Za-z0-9-]*|[a-z]+:.*|press|release|click)$' |
  grep -vE '^[A-Z]+,?$' | sed -E 's/^([a-z]+:).*/\1/' | sort -u)
for token in $tokens; do
  grep -qF "\`$token" "$2/docs/language.md" ||
    { echo "the --keys token $token has no entry in docs/language.md"; status=1; }
  grep -qF "$token" "$2/man/scriptrt.1" ||
    { echo "the --keys token $token has no entry in man/scriptrt.1"; status=1; }
done
[ "$status" = 0 ] &&
  echo "$(wc -l <<<"$from_help") options and $(wc -w <<<"$tokens") key tokens, each in the reference and the page"
exit "$status"
