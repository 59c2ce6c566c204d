#!/usr/bin/env bash
# Every C and C++ file of the tree is as clang-format leaves it under the project's
# .clang-format. Usage: check_format.sh SOURCE_DIR [CLANG_FORMAT]
set -u
top=$1
tool=${2:-clang-format}
command -v "$tool" >/dev/null || { echo "no $tool (Debian package clang-format)"; exit 77; }
cd "$top" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cc' '*.h' '*.c')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cc' -o -name '*.h' -o -name '*.c' \) -print)
fi
bad=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  "$tool" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not formatted (run: clang-format -i FILE):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files formatted"
