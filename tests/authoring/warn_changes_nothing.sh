#!/usr/bin/env bash
# warn_changes_nothing.sh SCRIPTRT SOURCE_DIR: every golden case run with --warn leaves the
# same screen, exit status and standard output as without it.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: warn_changes_nothing.sh SCRIPTRT SOURCE_DIR" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
source_dir=$(realpath "$2") || exit 2
# shellcheck source=tests/case_lib.sh
source "$source_dir/tests/case_lib.sh"
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0 count=0
# run_once TAG CASE [--warn]: the case's run, its dump, status and stdout under $out/TAG.
run_once() {
  local tag=$1 name
  name=$(basename "$2")
  shift 2
  (cd "$(dirname "$case")" &&
    "$scriptrt" --headless --clock 1994-03-05T10:00:00 --drive . "${args[@]}" "$@" \
      --dump "$out/$tag.dump" "$name.script" "${words[@]}" </dev/null >"$out/$tag.stdout" 2>/dev/null
    echo $? >"$out/$tag.status")
}
for script in "$source_dir"/tests/golden/*/*.script; do
  case=${script%.script}
  read_words "$case.args"
  args=("${words[@]}")
  read_words "$case.words"
  rm -f "$out"/plain.* "$out"/warned.*
  run_once plain "$case"
  run_once warned "$case" --warn
  count=$((count + 1))
  for part in dump status stdout; do
    if ! cmp -s "$out/plain.$part" "$out/warned.$part"; then
      [ -e "$out/plain.$part" ] || [ -e "$out/warned.$part" ] || continue
      echo "FAIL: ${case#"$source_dir"/}: the $part differs with --warn"
      failed=1
    fi
  done
done
[ $count -gt 50 ] || { echo "only $count cases found"; failed=1; }
exit $failed
