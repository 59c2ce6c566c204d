#!/usr/bin/env bash
# check_pictures.sh SAME_PIXELS BUILD: remakes the pictures of docs/pictures from the
# programs in BUILD into a temporary folder and compares each, pixel by pixel, with the one
# in the repository (an animated GIF byte by byte: the same run makes the same file); fails
# naming every picture that is stale, missing or left over.
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: check_pictures.sh SAME_PIXELS BUILD" >&2; exit 2; }
same_pixels=$1
build=$2
pictures=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../docs/pictures" && pwd)
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$pictures/make.sh" "$build" "$fresh" || exit 1

stale=()
shopt -s nullglob
for made in "$fresh"/*.png "$fresh"/*.gif; do
  name=$(basename "$made")
  if [ ! -f "$pictures/$name" ]; then
    stale+=("$name (missing)")
  elif [[ $name == *.gif ]]; then
    cmp -s "$pictures/$name" "$made" || stale+=("$name")
  elif ! "$same_pixels" "$pictures/$name" "$made"; then
    stale+=("$name")
  fi
done
for kept in "$pictures"/*.png "$pictures"/*.gif; do
  [ -f "$fresh/$(basename "$kept")" ] || stale+=("$(basename "$kept") (no longer made)")
done
if [ ${#stale[@]} -gt 0 ]; then
  echo "stale pictures in docs/pictures: ${stale[*]}" >&2
  echo "remake them with docs/pictures/make.sh (after building build/), look at them, commit" >&2
  exit 1
fi
echo "docs/pictures: all $(ls "$fresh" | wc -l) pictures current"
