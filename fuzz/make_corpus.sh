#!/usr/bin/env bash
# make_corpus.sh [--fresh] [TARGET...]: makes the seeds of the fuzz targets (default: all)
# from the project's own scripts, fixtures, study files and screen dumps, with
# fuzz_seed_maker, and merges them into the kept corpora fuzz/corpus/TARGET: a seed goes in
# only where it adds coverage (libFuzzer's -merge=1), so that what grow_corpus.sh found
# stays and each corpus stays small. With --fresh, each corpus is its seeds alone. Seeds
# are named by a hash of their contents. The build is build-fuzz/ (or
# $TEXTSTAGE_FUZZ_BUILD); the inputs of findings go to fuzz/regressions/TARGET by hand.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
fresh=0
if [ "${1:-}" = --fresh ]; then
  fresh=1
  shift
fi
all=(arguments expander interpreter viewer renderer check keys terminfo script_file host_options
  probe_reply host_drive)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
build=$(realpath -m "${TEXTSTAGE_FUZZ_BUILD:-build-fuzz}")
maker=$build/fuzz/fuzz_seed_maker
fuzzers=(fuzz_seed_maker)
for t in "${targets[@]}"; do fuzzers+=("fuzz_$t"); done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTEXTSTAGE_FUZZ=ON -DTEXTSTAGE_TESTS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" >/dev/null
# shellcheck source=tests/case_lib.sh
source tests/case_lib.sh

corpus=$(mktemp -d) # the seeds, a folder a target
trap 'rm -rf "$corpus"' EXIT
for t in "${all[@]}"; do mkdir -p "$corpus/$t"; done

# seed TARGET: standard input as a seed of TARGET, named by a hash of its bytes.
seed() {
  local file
  file=$(mktemp -p "$corpus")
  cat >"$file"
  mv "$file" "$corpus/$1/$(sha1sum <"$file" | cut -c1-16)"
}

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

# The script loader: sources as they are, and in DOS program files.
for script in programs/*/*.script tests/golden/*/*.script examples/*.script; do
  seed script_file <"$script"
done
"$maker" program "$corpus/script_file" programs/*/*.script examples/*.script 2>/dev/null

# The host options: each fixture's words with a NUL behind each, and every option with
# good and bad values.
for args in tests/golden/*/*.args tests/programs/*/*.args examples/*.args; do
  read_words "$args"
  [ ${#words[@]} -eq 0 ] || printf '%s\0' "${words[@]}" | seed host_options
done
while IFS= read -r line; do
  eval "words=($line)"
  printf '%s\0' "${words[@]}" | seed host_options
done <<'EOF'
--headless --memory=64 --mono --no-mouse --mouse=click --keys 'Esc wait:1.5s "te\"xt" key:1C0D' -- word
--clock 2099-12-31T23:59:59 --max-busy-lines 1 --trace --blink --warn --dump - x
--colors 256 --charset=ascii --record=- --idle-time-limit 0.000001 --drive . -
--mouse click --keys 'mouse:-8,16 wheel:up click:24,79 press release click dump:a.txt F10' --
--memory 640 --memory=65 --clock=1980-02-29T00:00:00 --colors=direct --charset utf8 --help
--version --dump --keys --from LABEL --check --strict --extract --watch file
--memory --idle-time-limit=2 --max-busy-lines=9223372036854775807 -x --unknown=1
--headless --keys click:0,0 --mouse motion --mouse=off --format json --format=gnu
--web page.html --with . --with=studies --colors auto --format xml
EOF

# The probe's answer among typed bytes: alone, between keys, after bytes that are no
# answer, and behind 300 typed bytes (the probe reads 256 at a time).
for reply in '\033[12;3R' '\033[1;4R' 'ab\033[24;3Rcd' '\033[A\033[5;0003R\033[6;4R' \
  '\033[1;12345R\033[2;3R' '\033[;3R\033[3;R\033[99999999;3' '\033[\033[7;3R'; do
  printf '%b' "$reply" | seed probe_reply
done
{
  head -c 300 /dev/zero | tr '\0' 'k'
  printf '\033[25;4R'
} | seed probe_reply

# Drive names (fuzz_host_drive.cc): the flags byte (current directory, a DOS name or the
# drive's components, DOS's open), then the name.
while IFS= read -r name; do
  for flags in 00 09 0a 0b; do printf "\\x$flags%s" "$name" | seed host_drive; done
done <<'EOF'
A.TXT
c:\readme.TXT
\SUB\DEEP\..\..\case.txt
..\..\..\..\OUT.LNK
SUBLINK/DEEP/C.TXT
SELF\SELF\SUB\ROOT\IN.LNK
OUTDIR\SECRET.TXT
PARENT\drive\A.TXT
NEXTDOOR\A.TXT
SLASH\etc\passwd
NUL
CON
FIFO
SOCK
LOOP
DANGLE
X.TXT
...
D:\A.TXT
*.TXT
ABS.LNK
CHAIN.LNK
BACKIN.LNK
SUB\UP.LNK
SUB\DEEP\OUT.LNK
EOF
printf '\x04SUB\0B.TXT' | seed host_drive
printf '\x04..\0drive\0A.TXT' | seed host_drive
printf '\x04SUB/B.TXT' | seed host_drive
printf '\x05.\0case.txt' | seed host_drive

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

# Into the kept corpora: the seeds that add coverage, or (--fresh) the seeds alone.
for t in "${targets[@]}"; do
  kept=fuzz/corpus/$t
  if [ "$fresh" = 1 ] || [ ! -d "$kept" ]; then
    rm -rf "$kept"
    mkdir -p "$kept"
    cp "$corpus/$t"/* "$kept/" 2>/dev/null || true
  elif ! (cd "$corpus" && "$build/fuzz/fuzz_$t" -merge=1 "$OLDPWD/$kept" "$corpus/$t") \
    >"$corpus/merge.log" 2>&1; then
    tail -20 "$corpus/merge.log" >&2
    exit 1
  fi
  echo "$t: $(ls "$corpus/$t" | wc -l) seeds, $(ls "$kept" | wc -l) inputs kept"
done
