#!/usr/bin/env bash
# check_drive.sh SCRIPTRT SOURCE_DIR: `scriptrt --check` looks for the viewer's files on
# the drive a run has (the folder that holds FILE, or --drive DIR), whatever folder it is
# started from; and the README says so.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: check_drive.sh SCRIPTRT SOURCE_DIR" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
source_dir=$(realpath "$2") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$out/scripts" "$out/here" "$out/other"
printf 'gA beside.txt /Q\ngA here.txt /Q\ngA other.txt /Q\nQUIT\n' >"$out/scripts/v.script"
printf 'x\r\n' >"$out/scripts/beside.txt"
printf 'x\r\n' >"$out/here/here.txt"
printf 'x\r\n' >"$out/other/other.txt"

# missing DRIVE_OPTION...: the viewer files --check reports as not on the drive, run from here/.
missing() {
  (cd "$out/here" && "$scriptrt" --check "$@" ../scripts/v.script 2>&1) |
    grep -o '"[a-z]*\.txt" is not on the drive' | cut -d'"' -f2 | tr '\n' ' '
}
got=$(missing)
[ "$got" = "here.txt other.txt " ] ||
  fail "without --drive, --check missed [$got], not [here.txt other.txt ] (the drive is FILE's folder)"
got=$(missing --drive ../other)
[ "$got" = "beside.txt here.txt " ] ||
  fail "with --drive ../other, --check missed [$got], not [beside.txt here.txt ]"

# The README's sentence on the drive of --check.
sentence=$(tr '\n' ' ' <"$source_dir/README.md" | grep -oE '`--check` [^.]*drive[^.]*\.' | head -1)
case "$sentence" in
  *"folder that holds FILE"*) ;;
  *) fail "README: the drive of --check is not said to be FILE's folder: \"$sentence\"" ;;
esac
case "$sentence" in
  *"current directory"*) fail "README: --check does not take the current directory: \"$sentence\"" ;;
esac
[ "$failed" = 0 ] && echo "--check takes FILE's folder, or --drive; the README says so"
exit "$failed"
