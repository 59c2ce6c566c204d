#!/usr/bin/env bash
# check_programs.sh SCRIPTRT SOURCE_DIR: `scriptrt --check` on each delivered program's
# script, from the program's folder with its study files (if any) as the drive, reports no
# error and exactly the warnings listed in PROGRAM.check beside this file (the scripts stay
# line for line as the programs have them, so their meant findings are listed here, not
# allowed by directives); on each example (examples/*.script, from its folder)
# `--check --strict` reports nothing.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: check_programs.sh SCRIPTRT SOURCE_DIR" >&2; exit 2; }
scriptrt=$(realpath "$1") || exit 2
source_dir=$(realpath "$2") || exit 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
failed=0
for script in "$source_dir"/programs/*/*.script; do
  program=$(basename "$script" .script)
  folder=$(dirname "$script")
  drive=$folder
  [ -d "$folder/studies" ] && drive=$folder/studies
  findings=$(cd "$folder" && "$scriptrt" --check --drive "$drive" "$program.script" 2>&1)
  status=$?
  if [ $status -ne 0 ]; then
    echo "$program: --check ended with status $status:"
    echo "$findings"
    failed=1
  elif ! diff -u "$here/$program.check" - <<<"$findings"; then
    echo "$program: the findings differ from $program.check (above)"
    failed=1
  fi
done
shopt -s nullglob
for script in "$source_dir"/examples/*.script "$source_dir"/examples/*/*.script; do
  findings=$(cd "$(dirname "$script")" && "$scriptrt" --check --strict "$(basename "$script")" 2>&1)
  status=$?
  if [ $status -ne 0 ]; then
    echo "${script#"$source_dir"/}: --check ended with status $status:"
    echo "$findings"
    failed=1
  fi
done
exit $failed
