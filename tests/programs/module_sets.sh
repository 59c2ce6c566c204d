#!/usr/bin/env bash
# module_sets.sh NM DISKINTRO STUDYMENU: each program holds exactly its modules. The
# modules are joined to a program only through their Install functions, so a module is
# in a binary exactly when its Install function is.
set -euo pipefail
nm_tool=$1 diskintro=$2 studymenu=$3

installs() { "$nm_tool" -C "$1" | sed -n 's/.* [Tt] rt::\(Install[A-Za-z]*\)(.*/\1/p' | sort -u | tr '\n' ' '; }

expect() {
  local what=$1 want=$2 got
  got=$(installs "$what")
  if [ "$got" != "$want" ]; then
    echo "$(basename "$what"): modules are [$got], expected [$want]" >&2
    return 1
  fi
}

status=0
expect "$diskintro" "InstallColourModule InstallCopyExpander InstallCore InstallKeyInput InstallPauseModule InstallTextModule " || status=1
expect "$studymenu" "InstallBannerFonts InstallBannerModule InstallBranchModule InstallColourModule InstallCore InstallFrameModule InstallFullExpander InstallFullModuleSet InstallKeyInput InstallMenuModule InstallPauseModule InstallTextModule InstallViewerModule InstallWindowModule " || status=1
exit $status
