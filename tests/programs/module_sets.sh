#!/usr/bin/env bash
# module_sets.sh NM PROGRAM=INSTALLS...: each program holds exactly its modules. PROGRAM is
# a binary, INSTALLS the Install functions its assembly declares (cmake/program_assembly.cmake),
# separated by blanks. The modules are joined to a program only through their Install
# functions, so a module is in a binary exactly when its Install function is.
set -euo pipefail
nm_tool=$1
shift

installs() { "$nm_tool" -C "$1" | sed -n 's/.* [Tt] rt::\(Install[A-Za-z]*\)(.*/\1/p' | sort -u | tr '\n' ' '; }

status=0
for pair in "$@"; do
  binary=${pair%%=*}
  want=$(tr ' ' '\n' <<<"${pair#*=}" | sed '/^$/d' | sort -u | tr '\n' ' ')
  got=$(installs "$binary")
  if [ "$got" != "$want" ]; then
    echo "$(basename "$binary"): modules are [$got], expected [$want]" >&2
    status=1
  fi
done
exit $status
