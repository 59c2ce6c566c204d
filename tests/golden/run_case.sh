#!/usr/bin/env bash
# run_case.sh SCRIPTRT CASEBASE: runs one golden case, CASEBASE being AREA/NAME without an
# extension. From the fixture's folder it runs
#   SCRIPTRT --headless --clock 1994-03-05T10:00:00 --drive . ARGS --dump TMP NAME.script WORDS
# (ARGS from NAME.args, WORDS from NAME.words, one line of shell words each) and compares
# the final screen with NAME.dump, the exit status with NAME.status (default 0) and, when
# NAME.stderr exists, standard error with it. UPDATE_GOLDEN=1 writes them instead.
# Only the final screen counts: a dump: token in ARGS would write into the fixture's folder,
# so cases that look at several screens are program cases (tests/programs/run_case.sh).
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: run_case.sh SCRIPTRT CASEBASE" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
# shellcheck source=tests/case_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../case_lib.sh"
name=$(basename "$2")
cd "$(dirname "$2")" || exit 2
[ -f "$name.script" ] || { echo "no script $2.script" >&2; exit 2; }

out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
read_words "$name.args"
args=("${words[@]}")
read_words "$name.words"
"$scriptrt" --headless --clock 1994-03-05T10:00:00 --drive . "${args[@]}" --dump "$out/dump" \
  "$name.script" "${words[@]}" </dev/null >"$out/stdout" 2>"$out/stderr"
status=$?

check_file "$name.dump" "$out/dump"
check_status "$name" "$status"
check_stderr "$name" "$out/stderr"
finish "$out/stderr"
