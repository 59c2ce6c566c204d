#!/usr/bin/env bash
# check_forms.sh SCRIPTRT: a script with a fault on each line that both `--check` and a
# headless `--warn` run can see; the two name the same line and column for each. Then
# `--check --format json`: one JSON object a finding on standard output, nothing on standard
# error, with the line, column, severity, kind and message of the GNU form and the span's
# last column; file names and messages escaped as JSON strings; a wrong format refused.
set -uo pipefail
[ $# -eq 1 ] || { echo "usage: check_forms.sh SCRIPTRT" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cat >"$out/faults.script" <<'EOF'
=B
xA
NA30,4,x
NA1,75,abcdefghijkl
gA  NOFILE.TXT
NA1,90,xx
`11,1,10,3
NA5,1,q
NA1,8,abcdef
`3
BCend
BAmissing
:end
QUIT
EOF
cd "$out" || exit 2

# LINE:COLUMN of each finding, sorted.
places() { sed -E 's/^[^:]*:([0-9]+):([0-9]+):.*/\1:\2/' | sort -t: -k1,1n -k2,2n; }
checked=$("$scriptrt" --check faults.script 2>&1 >/dev/null)
warned=$("$scriptrt" --headless --warn faults.script 2>&1 </dev/null >/dev/null)
[ "$(places <<<"$checked")" = "$(places <<<"$warned")" ] || {
  fail "--check and --warn name other places:"
  diff <(places <<<"$checked") <(places <<<"$warned")
}
[ "$(wc -l <<<"$checked")" -eq 8 ] || fail "--check found $(wc -l <<<"$checked") faults, not 8"

# The JSON of a GNU line "FILE:LINE:COL: SEVERITY: WHAT [KIND]", without its end column.
json_of() {
  sed -E -e 's/\\/\\\\/g' -e 's/"/\\"/g' \
    -e 's/^([^:]*):([0-9]+):([0-9]+): ([a-z]+): (.*) \[([a-z-]+)\]$/{"file":"\1","line":\2,"column":\3,"severity":"\4","kind":"\6","message":"\5"}/'
}
json=$("$scriptrt" --check --format json faults.script 2>"$out/stderr")
status=$?
[ $status -eq 1 ] || fail "--format json ended with $status, not 1 (an error)"
[ -s "$out/stderr" ] && fail "--format json wrote on standard error: $(cat "$out/stderr")"
without_ends=$(sed -E 's/,"end_column":[0-9]+//' <<<"$json")
[ "$without_ends" = "$(json_of <<<"$checked")" ] || {
  fail "the JSON findings differ from the GNU ones:"
  diff <(json_of <<<"$checked") - <<<"$without_ends"
}
# Spans: the row argument, the whole line, the file name, the text.
for expected in '"line":3,"column":3,"end_column":4,' '"line":2,"column":1,"end_column":2,' \
  '"line":5,"column":5,"end_column":14,' '"line":4,"column":8,"end_column":19,'; do
  grep -qF "$expected" <<<"$json" || fail "no finding with $expected in: $json"
done

# A file name and a message with quotes, backslashes and a control character.
name=$'we"ird\\na\tme.script'
printf 'BA"q\\\\\nQUIT\n' >"$name"
json=$("$scriptrt" --check --format=json "$name" 2>/dev/null)
expected='{"file":"we\"ird\\na\tme.script","line":1,"column":3,"end_column":6,"severity":"error","kind":"missing-label","message":"no label \"\"q\\\\\" for this jump"}'
[ "$json" = "$expected" ] || fail "escaped: $json"$'\n'"expected: $expected"

# GNU stays the default; no other format.
[ "$("$scriptrt" --check --format gnu faults.script 2>&1)" = "$checked" ] || fail "--format gnu differs"
message=$("$scriptrt" --check --format xml faults.script 2>&1)
[ $? -eq 2 ] && [ "$message" = "scriptrt: --format: 'xml' is not gnu or json" ] ||
  fail "--format xml said: $message"
exit $failed
