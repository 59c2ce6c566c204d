#!/usr/bin/env bash
# no_iostream.sh NM PROGRAM...: no delivered program holds the standard streams' set-up
# (std::ios_base::Init), which a single use of <iostream> brings into every start of the
# program: the delivered programs write through stdio.
set -euo pipefail
nm_tool=$1
shift
status=0
for program in "$@"; do
  found=$("$nm_tool" -C "$program" | grep -F 'std::ios_base::Init::Init()' | head -3 || true)
  if [ -n "$found" ]; then
    echo "$(basename "$program") sets up iostream:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
