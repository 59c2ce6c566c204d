# shellcheck shell=bash
# Shared steps of the fixture runners (golden/run_case.sh, programs/run_case.sh): reading a
# fixture's shell words, comparing what a run wrote with what the fixture expects, and
# writing the expected files instead when UPDATE_GOLDEN=1.

# The source tree and the fixture's folder, for .args and .words files that name files.
TEXTSTAGE_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export TEXTSTAGE_SOURCE_DIR

case_failed=0

updating() { [ -n "${UPDATE_GOLDEN:-}" ] && [ "${UPDATE_GOLDEN}" != 0 ]; }

# read_words FILE: the shell words of FILE (one line, quoting as in the shell) into the
# array `words`; none when FILE is absent.
read_words() {
  # shellcheck disable=SC2034  # the caller reads `words`
  words=()
  if [ -f "$1" ]; then
    eval "words=($(<"$1"))" || { echo "$1: cannot read its shell words" >&2; exit 2; }
  fi
}

fail() {
  echo "FAIL: $*"
  case_failed=1
}

# check_file EXPECTED ACTUAL: the run must have written ACTUAL exactly as EXPECTED; with
# UPDATE_GOLDEN, EXPECTED becomes ACTUAL (or goes when the run wrote nothing).
check_file() {
  local expected=$1 actual=$2
  if updating; then
    if [ -f "$actual" ]; then cp "$actual" "$expected" && echo "wrote $expected"
    elif [ -f "$expected" ]; then rm "$expected" && echo "removed $expected"; fi
  elif [ ! -f "$actual" ]; then
    [ -f "$expected" ] && fail "the run wrote no file for $expected"
  elif [ ! -f "$expected" ]; then
    fail "the run wrote a file but there is no $expected (UPDATE_GOLDEN=1 writes it)"
  elif ! diff -u --label "expected $expected" --label "actual" "$expected" "$actual"; then
    fail "$expected differs (above: - expected, + actual)"
  fi
}

# check_status NAME STATUS: NAME.status holds the expected exit status (default 0).
check_status() {
  local name=$1 status=$2 expected=0
  [ -f "$name.status" ] && expected=$(tr -d '[:space:]' <"$name.status")
  if updating; then
    if [ "$status" != 0 ]; then echo "$status" >"$name.status" && echo "wrote $name.status"
    elif [ -f "$name.status" ]; then rm "$name.status" && echo "removed $name.status"; fi
  elif [ "$status" != "$expected" ]; then
    fail "exit status $status, expected $expected"
  fi
}

# check_stderr NAME FILE: when NAME.stderr exists, standard error must be exactly it. With
# UPDATE_GOLDEN it is written when it exists already or the run wrote something.
check_stderr() {
  local name=$1 actual=$2
  if updating; then
    if [ -f "$name.stderr" ] || [ -s "$actual" ]; then
      cp "$actual" "$name.stderr" && echo "wrote $name.stderr"
    fi
  elif [ -f "$name.stderr" ] &&
      ! diff -u --label "expected $name.stderr" --label "actual" "$name.stderr" "$actual"; then
    fail "standard error differs from $name.stderr"
  fi
}

# finish STDERR_FILE: the case's result; on failure the run's standard error is shown
# (a sanitizer report, a message).
finish() {
  if [ "$case_failed" != 0 ]; then
    if [ -s "$1" ]; then
      echo "--- standard error of the run:"
      cat "$1"
    fi
    exit 1
  fi
  exit 0
}
