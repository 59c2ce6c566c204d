#!/usr/bin/env bash
# package_test.sh CPACK BUILD_DIR SOURCE_DIR: `cpack -G DEB` of BUILD_DIR (the release
# build) makes a Debian package of the install layout whose metadata is the project's
# (name, version, maintainer, section, description; no dependency, the programs being
# static), with the copyright file in Debian's machine-readable form and the changelog,
# and on which lintian reports no error or warning; unpacked with `dpkg -x` into a folder,
# its runner runs its examples and its studymenu finds its studies from there.
set -uo pipefail
[ $# -eq 3 ] || { echo "usage: package_test.sh CPACK BUILD_DIR SOURCE_DIR" >&2; exit 2; }
cpack=$1 build=$(realpath "$2") source=$(realpath "$3")
out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
version=$(grep -oE '^project\(textstage VERSION [0-9.]+' "$source/CMakeLists.txt" | awk '{print $3}')

cmake --build "$build" --target diskintro studymenu scriptrt >"$out/build.log" 2>&1 ||
  { cat "$out/build.log"; echo "FAIL: the programs do not build"; exit 1; }
(cd "$build" && "$cpack" -G DEB -B "$out/cpack") >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack -G DEB failed"; exit 1; }
deb=$(ls "$out"/cpack/*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || { cat "$out/cpack.log"; echo "FAIL: cpack made no .deb"; exit 1; }
[ "$(basename "$deb")" = "textstage_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "the package is named $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = textstage ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = interpreters ] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
[ -z "$(field Depends)" ] || fail "static programs depend on nothing, yet Depends: $(field Depends)"
[ "$(field Description | wc -l)" -gt 5 ] || fail "the description has no long text"

# The install layout under /usr, and the files of a Debian package.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$out/files"
for f in usr/bin/scriptrt usr/bin/studymenu usr/bin/diskintro \
    usr/share/man/man1/scriptrt.1.gz usr/share/man/man1/studymenu.1.gz \
    usr/share/man/man1/diskintro.1.gz usr/share/man/man5/scriptrt.5.gz \
    usr/share/doc/textstage/language.md usr/share/doc/textstage/pictures/fonts.png \
    usr/share/doc/textstage/copyright usr/share/doc/textstage/changelog.gz \
    usr/share/doc/textstage/examples/viewer.txt usr/share/textstage/studies/ORVELIN.QZ1 \
    usr/share/textstage/vim/syntax/textstage.vim usr/share/textstage/vim/ftdetect/textstage.vim \
    usr/share/textstage/nano/textstage.nanorc usr/share/bash-completion/completions/scriptrt \
    usr/share/bash-completion/completions/studymenu usr/share/bash-completion/completions/diskintro; do
  grep -qxF "$f" "$out/files" || fail "not in the package: $f"
done
for script in "$source"/examples/*.script; do
  grep -qxF "usr/share/doc/textstage/examples/$(basename "$script")" "$out/files" ||
    fail "example not in the package: $(basename "$script")"
done

mkdir "$out/root"
dpkg -x "$deb" "$out/root" || { echo "FAIL: dpkg -x failed"; exit 1; }
doc=$out/root/usr/share/doc/textstage
head -1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no licence"
grep -q 'MIT License' "$source/LICENSE" || fail "LICENSE is not the MIT licence the package says"
zcat "$doc/changelog.gz" >"$out/changelog" || fail "changelog.gz is not gzip"
if command -v dpkg-parsechangelog >/dev/null; then
  got=$(dpkg-parsechangelog -l "$out/changelog" -S Version 2>&1)
  [ "$got" = "$version" ] || fail "the changelog's version: $got, not $version"
fi

if command -v lintian >/dev/null; then
  lintian --no-cfg "$deb" >"$out/lintian" 2>&1
  if grep -E '^[EW]: ' "$out/lintian"; then fail "lintian reports the lines above"; fi
else
  echo "lintian is not installed: not run (./dev.sh test installs it)"
fi

# From another folder, as a user would after unpacking.
mkdir "$out/elsewhere" && cd "$out/elsewhere" || exit 2
bin=$out/root/usr/bin
for program in scriptrt studymenu diskintro; do
  got=$("$bin/$program" --version)
  [ "$got" = "$program $version" ] || fail "the packaged $program says \"$got\""
done
"$bin/scriptrt" --headless --clock 1994-03-05T10:00:00 --dump screen.txt "$doc/examples/title.script" </dev/null
run=$?
[ "$run" = 0 ] || fail "the packaged runner ended title.script with status $run"
diff -u "$source/examples/title.dump" screen.txt || fail "the packaged title example's screen differs"
"$bin/scriptrt" --headless --clock 1994-03-05T10:00:00 --keys 'b a b wait:1s Enter' \
  --dump counter.txt "$doc/examples/counter.script" </dev/null
run=$?
[ "$run" = 28 ] || fail "the packaged runner ended counter.script with status $run, not 28"
diff -u "$source/examples/counter.dump" counter.txt || fail "the packaged counter example's screen differs"
"$bin/studymenu" --headless --clock 1994-03-05T10:00:00 --keys 'dump:study Esc' 3 </dev/null 2>/dev/null
diff -u "$source/tests/programs/studymenu/from_any_folder.study.dump" study ||
  fail "the packaged studymenu did not show its study file"
[ "$failed" = 0 ] && echo "$(basename "$deb"): $(wc -l <"$out/files") entries, lintian clean, examples run from $out/root"
exit "$failed"
