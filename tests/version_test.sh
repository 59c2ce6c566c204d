#!/usr/bin/env bash
# version_test.sh SOURCE_DIR PROGRAM...: the version is set in one place, project() in the
# top CMakeLists.txt; each PROGRAM's --version prints its name and that version, and the
# newest entry of CHANGELOG.md is that version.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: version_test.sh SOURCE_DIR PROGRAM..." >&2; exit 2; }
source_dir=$1
shift
version=$(grep -oE '^project\(textstage VERSION [0-9]+\.[0-9]+\.[0-9]+' "$source_dir/CMakeLists.txt" |
  awk '{print $3}')
[ -n "$version" ] || { echo "FAIL: no version in project() of CMakeLists.txt"; exit 1; }
failed=0
for program in "$@"; do
  name=$(basename "$program")
  got=$("$program" --version </dev/null 2>&1)
  [ "$got" = "$name $version" ] || { echo "FAIL: $name --version says \"$got\", not \"$name $version\""; failed=1; }
done
if [ ! -f "$source_dir/CHANGELOG.md" ]; then
  echo "FAIL: there is no CHANGELOG.md"
  failed=1
else
  newest=$(grep -m1 -oE '^## [0-9]+\.[0-9]+\.[0-9]+' "$source_dir/CHANGELOG.md" | cut -c4-)
  [ "$newest" = "$version" ] ||
    { echo "FAIL: the newest entry of CHANGELOG.md is \"$newest\", the version is $version"; failed=1; }
fi
[ "$failed" = 0 ] && echo "version $version: --version of $# programs, CHANGELOG.md"
exit "$failed"
