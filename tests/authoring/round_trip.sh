#!/usr/bin/env bash
# round_trip.sh SCRIPTRT MKSCRIPT SOURCE_DIR: `scriptrt --extract` of every golden script and
# every program script gives a source that mkscript turns into the same image as the
# original, and that extracts to itself again.
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: round_trip.sh SCRIPTRT MKSCRIPT SOURCE_DIR" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
mkscript=$(realpath "$2") || exit 2
source_dir=$(realpath "$3") || exit 2
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
mkdir "$out/a" "$out/b"
failed=0 count=0
for script in "$source_dir"/tests/golden/*/*.script "$source_dir"/programs/*/*.script; do
  cp "$script" "$out/a/s.script"
  "$mkscript" "$out/a/s.script" "$out/a/image.cc" kScript 2>/dev/null || continue  # a load-error case
  count=$((count + 1))
  if ! "$scriptrt" --extract "$out/a/s.script" >"$out/b/s.script"; then
    echo "$script: --extract failed"
    failed=1
    continue
  fi
  "$mkscript" "$out/b/s.script" "$out/b/image.cc" kScript || { failed=1; continue; }
  if ! cmp -s "$out/a/image.cc" "$out/b/image.cc"; then
    echo "$script: the extracted source makes another image"
    failed=1
  fi
  "$scriptrt" --extract "$out/b/s.script" | cmp -s - "$out/b/s.script" ||
    { echo "$script: the extracted source does not extract to itself"; failed=1; }
done
[ $count -gt 50 ] || { echo "only $count scripts found"; failed=1; }
exit $failed
