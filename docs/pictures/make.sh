#!/usr/bin/env bash
# make.sh [BUILD [OUT]]: makes the pictures (and the animated GIF) of the README and the
# language guide from
# headless runs of the programs built in BUILD (default: build/ of the repository) into
# OUT (default: this folder). Each run has a fixed clock and fixed keys, so the pictures
# change only when the screens do; tests/pictures/check_pictures.sh checks that the
# pictures here are current.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "${1:-$root/build}")
out=$(realpath -m "${2:-$here}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clock=1994-03-05T10:00:00

# run NAME PROGRAM ARGS...: a headless run that must end by the program's own exit, quietly.
run() {
  local name=$1 program=$2 status=0
  shift 2
  (cd "$work" && "$program" --headless --clock "$clock" "$@" </dev/null >/dev/null \
    2>"$work/stderr") || status=$?
  if [ "$status" -ge 125 ] || [ -s "$work/stderr" ]; then
    echo "make.sh: the $name run ended with status $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
}

# diskintro's first screen, before its 50 seconds are up.
run diskintro "$build/programs/diskintro/diskintro" \
  --keys "wait:1s dump:$out/diskintro.png Enter wait:1s Enter"

# studymenu: the title banner, the menu, study three in the viewer, the closing screen.
run studymenu "$build/programs/studymenu/studymenu" \
  --drive "$root/programs/studymenu/studies" \
  --keys "wait:14.5s dump:$out/studymenu-title.png wait:45.5s dump:$out/studymenu-menu.png \
          Down Down Enter wait:1s dump:$out/studymenu-study.png Esc wait:9s Esc" \
  --dump "$out/studymenu-closing.png"

# The page studymenu exports with --web, in Chromium (tests/web drives it).
TEXTSTAGE_SOURCE_DIR=$root node "$root/tests/web/page_picture.mjs" "$build" "$out/web-page.png"

# The README's moving picture: studymenu's title sequence, the menu's bar going down and
# up again, the closing screen.
run studymenu-gif "$build/programs/studymenu/studymenu" \
  --drive "$root/programs/studymenu/studies" --record "$out/studymenu.gif" \
  --keys "wait:19s Down wait:0.6s Down wait:0.6s Down wait:1.5s Up wait:0.6s Up wait:0.6s Up \
          wait:2s q"

# The language guide's pictures, from the small scripts beside this file.
for script in palette frames fonts; do
  run "$script" "$build/programs/scriptrt/scriptrt" --dump "$out/$script.png" \
    "$here/$script.scr"
done
