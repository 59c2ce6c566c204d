#!/usr/bin/env bash
# run_case.sh PROGRAM CASEBASE: runs one program case, CASEBASE being PROGRAM/NAME without
# an extension. In an empty folder it runs
#   PROGRAM --headless --clock 1994-03-05T10:00:00 ARGS WORDS
# (ARGS from NAME.args, WORDS from NAME.words; they may use $CASE_DIR, the fixture's folder,
# and $TEXTSTAGE_SOURCE_DIR). Every file the run writes there (dump:F tokens, --dump F) is
# compared with NAME.F.dump, the exit status with NAME.status (default 0) and, when
# NAME.stderr exists, standard error with it. UPDATE_GOLDEN=1 writes them instead.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: run_case.sh PROGRAM CASEBASE" >&2; exit 2; }
program=$(realpath "$1") || exit 2
# shellcheck source=tests/case_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../case_lib.sh"
name=$(basename "$2")
CASE_DIR=$(cd "$(dirname "$2")" && pwd) || exit 2
export CASE_DIR
cd "$CASE_DIR" || exit 2

out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
mkdir "$out/run"
read_words "$name.args"
args=("${words[@]}")
read_words "$name.words"
(cd "$out/run" && exec "$program" --headless --clock 1994-03-05T10:00:00 "${args[@]}" \
  "${words[@]}" </dev/null >"$out/stdout" 2>"$out/stderr")
status=$?

shopt -s nullglob
for written in "$out"/run/*; do
  check_file "$name.$(basename "$written").dump" "$written"
done
for expected in "$name".*.dump; do
  part=${expected#"$name."}
  part=${part%.dump}
  [ -f "$out/run/$part" ] || check_file "$expected" "$out/run/$part"
done
check_status "$name" "$status"
check_stderr "$name" "$out/stderr"
finish "$out/stderr"
