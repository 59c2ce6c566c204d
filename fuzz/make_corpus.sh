#!/usr/bin/env bash
# make_corpus.sh [BUILD_DIR]: rebuilds the seed corpora fuzz/corpus/TARGET from the
# project's own scripts, fixtures, study files and screen dumps, with fuzz_seed_maker from
# BUILD_DIR (default build-fuzz). Seeds are named by a hash of their contents, so a run
# over an unchanged tree changes nothing. The inputs found while fuzzing are not kept
# here; the inputs of findings go to fuzz/regressions/TARGET by hand.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=$(realpath "${1:-build-fuzz}")
maker=$build/fuzz/fuzz_seed_maker
cmake --build "$build" --target fuzz_seed_maker >/dev/null
# shellcheck source=tests/case_lib.sh
source tests/case_lib.sh

corpus=fuzz/corpus
rm -rf "$corpus"
mkdir -p "$corpus"/{arguments,expander,interpreter,viewer,renderer,check,keys,terminfo}

mapfile -t scripts < <(ls programs/*/*.script tests/golden/*/*.script)
"$maker" lines "$corpus/arguments" "${scripts[@]}" 2>/dev/null
"$maker" expander "$corpus/expander" "${scripts[@]}" 2>/dev/null
"$maker" script "$corpus/check" "${scripts[@]}" 2>/dev/null

# memory_choice ARGS...: the index in kMemorySizesKb (fuzz_support.h) of --memory, else 640.
memory_choice() {
  local sizes=(96 64 72 80 128 256 384 640) want=640 i
  while [ $# -gt 0 ]; do
    case $1 in --memory) want=$2; shift ;; --memory=*) want=${1#--memory=} ;; esac
    shift
  done
  for i in "${!sizes[@]}"; do [ "${sizes[$i]}" = "$want" ] && { echo "$i"; return; }; done
  echo 7
}

# interpreter_seed SCRIPT ARGS_FILE WORDS_FILE: one seed of the script with the keys,
# adapter, mouse and memory of a fixture's host options.
interpreter_seed() {
  local script=$1 keys="" flags=0 i
  CASE_DIR=$(cd "$(dirname "$2")" && pwd)
  export CASE_DIR
  read_words "$2"
  for ((i = 0; i < ${#words[@]}; i++)); do
    case ${words[$i]} in
      --keys) keys=${words[$((i + 1))]} ;;
      --keys=*) keys=${words[$i]#--keys=} ;;
      --mono) flags=$((flags | 1)) ;;
      --no-mouse) flags=$((flags | 2)) ;;
      --mouse) case ${words[$((i + 1))]} in off) flags=$((flags | 2)) ;; click) flags=$((flags | 64)) ;; esac ;;
    esac
  done
  local memory
  memory=$(memory_choice "${words[@]+"${words[@]}"}")
  read_words "$3"
  case "${words[0]:-}" in
    m | M) flags=$((flags | 8)) ;;
    7) flags=$((flags | 16)) ;;
  esac
  "$maker" interpreter "$corpus/interpreter" "$(printf '%02x%02x' "$memory" "$flags")" \
    "$script" "$keys" 2>/dev/null
}

for script in tests/golden/*/*.script; do
  base=${script%.script}
  interpreter_seed "$script" "$base.args" "$base.words"
done
for args in tests/programs/{studymenu,diskintro}/*.args; do
  program=$(basename "$(dirname "$args")")
  interpreter_seed "programs/$program/$program.script" "$args" "${args%.args}.words"
done

# Viewer headers (fuzz_viewer.cc): window top, left, width, height; first top line and
# column offset; flags; keys.
viewer_headers=(
  00005019000000000003050701000000  # full screen; PgDn End Right Down
  01005018000000000405070a0e060000  # rows 1-24 with /S; End Right Right Down Left
  050a1406e803050001030c020b040000  # a small window, sub-letter B at line 1000
  00002819000000000a00000000000000  # monochrome, a 40-column window, /Q
)
for file in programs/studymenu/studies/* tests/golden/viewer/*.{TXT,DAT}; do
  for header in "${viewer_headers[@]}"; do
    "$maker" viewer "$corpus/viewer" "$header" "$file"
  done
done

# Renderer headers (fuzz_renderer.cc): mode, cursor row, column, start and end line,
# flags, two spare bytes.
mapfile -t dumps < <(ls tests/golden/*/*.dump tests/programs/*/*.dump)
for ((i = 0; i < ${#dumps[@]}; i++)); do
  header=030c280607000000
  case $((i % 3)) in
    1) header=0700000b0c010000 ;;
    2) header=0318004f00070200 ;;
  esac
  next=${dumps[$(((i + 1) % ${#dumps[@]}))]}
  "$maker" renderer "$corpus/renderer" "$header" "${dumps[$i]}" "$next"
done

# Key decoder tokens (fuzz_keys.cc), one seed a terminal: a key string of the table, a
# read's end, a character, an SGR press and release, an X10 report, a pause, a raw Esc, a
# pause, raw ESC [ A; the same with the user's own pointer.
for terminal in 00 01 02 03 04 80 81 82; do
  "$maker" hex "$corpus/keys" \
    "${terminal}020005""06""03000069""04000028000c""06""04080028000c""05000b0c""07""00001b""07""01021b5b41"
done

# Terminfo formats (fuzz_terminfo.cc): an entry's capability and parameter pairs (0, 0),
# (24, 79), (-1, 255); crafted formats with the same pairs.
pairs=0000000000000000180000004f000000ffffffffff000000
for entry in 00 01 03 0e 10 11 15; do
  for capability in 00 05 0d; do
    "$maker" hex "$corpus/terminfo" "00$entry$capability$pairs"
  done
done
hex_of() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
for format in $'\033[%i%p1%d;%p2%dH' '%p1%{65536}%*%{65536}%*%d' '%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;' \
  '%p1%{16}%/%{31}%&%'"' '"'%+%c' '%gA%d%p1%PA%ga%d%p2%Pa' '%p1%02d$<5>%p2%x'; do
  "$maker" hex "$corpus/terminfo" "010000$(hex_of "$format")0a3d3d0a$pairs"
done

for target in "$corpus"/*; do
  echo "$(basename "$target"): $(ls "$target" | wc -l) seeds"
done
