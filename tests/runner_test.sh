#!/usr/bin/env bash
# Checks the fixture runners themselves against a stand-in program, so that a runner that
# passes everything cannot hide a fault: a matching case passes; a differing dump, exit
# status or standard error, a missing or unexpected dump fails; the shell words of .args
# and .words reach the program; UPDATE_GOLDEN=1 writes the expected files.
set -uo pipefail
tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in: records its arguments, writes $FAKE_DUMP to the --dump file and every file
# named in $FAKE_FILES in its folder, $FAKE_STDERR to standard error, exits $FAKE_STATUS.
cat >"$work/fake" <<'FAKE'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$FAKE_ARGV"
dump=
while [ $# -gt 0 ]; do [ "$1" = --dump ] && dump=$2; shift; done
[ -n "$dump" ] && [ -n "${FAKE_DUMP:-}" ] && printf '%s' "$FAKE_DUMP" >"$dump"
for f in ${FAKE_FILES:-}; do printf '%s' "$f" >"$f"; done
printf '%s' "${FAKE_STDERR:-}" >&2
exit "${FAKE_STATUS:-0}"
FAKE
chmod +x "$work/fake"
export FAKE_ARGV="$work/argv"

# expect RESULT DESCRIPTION RUNNER CASE [VAR=value...]: the runner must pass or fail.
expect() {
  local want=$1 what=$2 runner=$3 case=$4
  shift 4
  env "$@" bash "$tests/$runner" "$work/fake" "$case" >"$work/log" 2>&1
  local got=$?
  if { [ "$want" = pass ] && [ $got -ne 0 ]; } || { [ "$want" = fail ] && [ $got -eq 0 ]; }; then
    echo "runner $runner: expected $want for: $what"
    cat "$work/log"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/golden/area"
g="$work/golden/area/case"
echo QUIT >"$g.script"
printf 'screen A' >"$g.dump"
expect pass "matching dump" golden/run_case.sh "$g" FAKE_DUMP='screen A'
expect fail "differing dump" golden/run_case.sh "$g" FAKE_DUMP='screen B'
expect fail "no dump written" golden/run_case.sh "$g"
expect fail "unexpected status" golden/run_case.sh "$g" FAKE_DUMP='screen A' FAKE_STATUS=3
echo 3 >"$g.status"
expect pass "expected status" golden/run_case.sh "$g" FAKE_DUMP='screen A' FAKE_STATUS=3
printf 'oops\n' >"$g.stderr"
expect fail "differing stderr" golden/run_case.sh "$g" FAKE_DUMP='screen A' FAKE_STATUS=3
expect pass "expected stderr" golden/run_case.sh "$g" FAKE_DUMP='screen A' FAKE_STATUS=3 \
  FAKE_STDERR=$'oops\n'
rm "$g.dump" "$g.status" "$g.stderr"
expect fail "dump without expected file" golden/run_case.sh "$g" FAKE_DUMP='screen A'
expect pass "error case with no dump" golden/run_case.sh "$g"

echo "--keys 'dump:x wait:1s' --mono" >"$g.args"
echo "first 'two words'" >"$g.words"
expect pass "args and words" golden/run_case.sh "$g"
expected_argv='--headless --clock 1994-03-05T10:00:00 --drive . --keys |dump:x wait:1s| --mono --dump TMP case.script first |two words|'
if [ "$(sed -e 's|^/.*/dump$|TMP|' -e 's/.* .*/|&|/' "$work/argv" | tr '\n' ' ')" != "$expected_argv " ]; then
  echo "golden/run_case.sh: wrong command line:"
  cat "$work/argv"
  failures=$((failures + 1))
fi

expect pass "update" golden/run_case.sh "$g" UPDATE_GOLDEN=1 FAKE_DUMP='new screen' \
  FAKE_STATUS=5 FAKE_STDERR=err
if [ "$(cat "$g.dump")|$(cat "$g.status")|$(cat "$g.stderr")" != "new screen|5|err" ]; then
  echo "golden/run_case.sh: UPDATE_GOLDEN=1 did not write the expected files"
  failures=$((failures + 1))
fi

mkdir -p "$work/programs/prog"
p="$work/programs/prog/case"
: >"$p.args"
printf 's1' >"$p.s1.dump"
printf 's2' >"$p.s2.dump"
expect pass "all dumps match" programs/run_case.sh "$p" FAKE_FILES='s1 s2'
expect fail "a dump missing" programs/run_case.sh "$p" FAKE_FILES='s1'
expect fail "an unexpected dump" programs/run_case.sh "$p" FAKE_FILES='s1 s2 s3'
printf 'other' >"$p.s2.dump"
expect fail "a dump differs" programs/run_case.sh "$p" FAKE_FILES='s1 s2'
expect pass "update" programs/run_case.sh "$p" FAKE_FILES='s1 s3' UPDATE_GOLDEN=1
if [ "$(cat "$p.s3.dump")" != s3 ] || [ -f "$p.s2.dump" ]; then
  echo "programs/run_case.sh: UPDATE_GOLDEN=1 did not write the expected files"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "fixture runners: all checks passed"
exit $((failures > 0))
