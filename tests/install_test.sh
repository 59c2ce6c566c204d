#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR: `cmake --install` into an empty folder puts the
# three programs, the manual pages, the reference, the examples, the study files, the
# editor files and the bash completion where the prefix layout says; from another folder, the installed runner runs installed examples
# (finding the viewer's file beside its script) and the installed studymenu finds its study
# files, each giving the screen its test expects.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: install_test.sh BUILD_DIR SOURCE_DIR" >&2; exit 2; }
build=$1 source=$2
prefix=$(mktemp -d) || exit 2
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; echo "FAIL: cmake --install failed"; exit 1; }
status=0
for f in bin/scriptrt bin/studymenu bin/diskintro \
    share/man/man1/scriptrt.1 share/man/man1/studymenu.1 share/man/man1/diskintro.1 \
    share/man/man5/scriptrt.5 share/doc/textstage/language.md share/doc/textstage/pictures/fonts.png \
    share/doc/textstage/examples/title.script share/doc/textstage/examples/viewer.txt \
    share/textstage/studies/ORVELIN.QZ1 share/textstage/studies/ORVELIN.QZA \
    share/textstage/vim/syntax/textstage.vim share/textstage/vim/ftdetect/textstage.vim \
    share/textstage/nano/textstage.nanorc share/bash-completion/completions/scriptrt \
    share/bash-completion/completions/studymenu share/bash-completion/completions/diskintro; do
  [ -e "$prefix/$f" ] || { echo "FAIL: not installed: $f"; status=1; }
done
for script in "$source"/examples/*.script; do
  [ -e "$prefix/share/doc/textstage/examples/$(basename "$script")" ] ||
    { echo "FAIL: example not installed: $(basename "$script")"; status=1; }
done

# From a folder of its own, as a user would after installing.
mkdir "$prefix/elsewhere" && cd "$prefix/elsewhere" || exit 2
"$prefix/bin/scriptrt" --headless --clock 1994-03-05T10:00:00 --dump screen.txt \
  "$prefix/share/doc/textstage/examples/title.script" </dev/null
run=$?
[ "$run" = 0 ] || { echo "FAIL: the installed runner ended with status $run"; status=1; }
diff -u "$source/examples/title.dump" screen.txt ||
  { echo "FAIL: the installed example's screen differs"; status=1; }
"$prefix/bin/scriptrt" --headless --clock 1994-03-05T10:00:00 --keys 'PgDn Right Right' \
  --dump viewer-screen "$prefix/share/doc/textstage/examples/viewer.script" </dev/null 2>/dev/null
diff -u "$source/examples/viewer.dump" viewer-screen ||
  { echo "FAIL: the installed viewer example's screen differs"; status=1; }
# --drive overrides: an empty drive has no viewer.txt, so the viewer shows nothing and the
# pause after it takes PgDn (scan code 81).
"$prefix/bin/scriptrt" --headless --drive . --keys 'PgDn' \
  "$prefix/share/doc/textstage/examples/viewer.script" </dev/null 2>/dev/null
run=$?
[ "$run" = 81 ] || { echo "FAIL: with --drive . the viewer example ended with $run, not 81"; status=1; }
"$prefix/bin/studymenu" --headless --clock 1994-03-05T10:00:00 --keys 'dump:study Esc' 3 \
  </dev/null 2>/dev/null
diff -u "$source/tests/programs/studymenu/from_any_folder.study.dump" study ||
  { echo "FAIL: the installed studymenu did not show its study file"; status=1; }
[ "$status" = 0 ] && echo "installed and ran from $prefix/elsewhere"
exit "$status"
