#!/usr/bin/env bash
# The README's layout table has a row for every folder of the tree, down to two levels,
# that holds files of its own (`pc/`, `hosts/watch/`), so that no folder goes unexplained.
# Skipped (status 77) outside a git checkout, where the tree cannot be told from builds.
set -uo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if ! files=$(git -C "$source_dir" ls-files 2>/dev/null) || [ -z "$files" ]; then
  echo "not a git checkout: skipped"
  exit 77
fi
missing=0
while read -r folder; do
  if ! grep -qF "| \`$folder/\` |" "$source_dir/README.md"; then
    echo "README.md: the layout table has no row for $folder/"
    missing=$((missing + 1))
  fi
done < <(awk -F/ 'NF == 2 || NF == 3 { sub("/[^/]*$", ""); print }' <<<"$files" | sort -u)
[ "$missing" -eq 0 ] || exit 1
echo "every folder has its row"
