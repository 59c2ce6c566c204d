#!/usr/bin/env bash
# no_test_support.sh NM PROGRAM...: no delivered program holds code of the test support
# libraries (the namespaces pc::testing, rt::testing and hosts::testing).
set -euo pipefail
nm_tool=$1
shift
status=0
for program in "$@"; do
  found=$("$nm_tool" -C "$program" | grep -E ' (pc|rt|hosts)::testing::' | head -3 || true)
  if [ -n "$found" ]; then
    echo "$(basename "$program") holds test support code:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
