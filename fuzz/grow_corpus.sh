#!/usr/bin/env bash
# fuzz/grow_corpus.sh [SECONDS [WORKERS [TARGET...]]]: grows the kept corpora. Each target
# in turn (default: interpreter check) runs for SECONDS (default 600) with WORKERS
# processes (libFuzzer's -fork; default 4) from corpus/TARGET and regressions/TARGET; then
# the kept corpus and what the run found are merged (-merge=1) into the smallest set of
# inputs that has all their coverage, which replaces corpus/TARGET. Prints each target's
# coverage (edges, features, inputs, bytes) before and after. A finding stops the script
# with its input and log in build-fuzz/findings/, and nothing is merged for that target.
# Run it again while a run still adds coverage; commit the grown corpus.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-600}
workers=${2:-4}
shift $(($# > 2 ? 2 : $#))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(interpreter check)
root=$PWD
build=$(realpath -m "${TEXTSTAGE_FUZZ_BUILD:-build-fuzz}")

fuzzers=()
for t in "${targets[@]}"; do fuzzers+=("fuzz_$t"); done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTEXTSTAGE_FUZZ=ON -DTEXTSTAGE_TESTS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}

# coverage FUZZER DIR: "cov: N ft: N corp: N/SIZE" of the inputs in DIR.
coverage() {
  (cd "$scratch" && "$1" -runs=0 "$2" >"$scratch/coverage.log" 2>&1) || true
  grep -oE 'INITED cov: [0-9]+ ft: [0-9]+ corp: [^ ]+' "$scratch/coverage.log" | cut -c8- |
    tail -1
}

for t in "${targets[@]}"; do
  fuzzer=$build/fuzz/fuzz_$t kept=$root/fuzz/corpus/$t
  mkdir -p "$kept" "$scratch/$t/found" "$scratch/$t/artifacts" "$scratch/$t/merged"
  before=$(coverage "$fuzzer" "$kept")
  dirs=("$scratch/$t/found" "$kept")
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  echo "=== fuzz_$t: $seconds s, $workers processes"
  if ! (cd "$scratch/$t" && "$fuzzer" -fork="$workers" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=4096 -artifact_prefix="$scratch/$t/artifacts/" "${dirs[@]}") \
    >"$scratch/$t/log" 2>&1; then
    mkdir -p "$build/findings"
    cp "$scratch/$t/log" "$build/findings/$t.log"
    cp "$scratch/$t"/artifacts/* "$build/findings/" 2>/dev/null || true
    grep -E 'ERROR|runtime error|fuzz: |SUMMARY' "$scratch/$t/log" | head -20 >&2 || true
    echo "fuzz_$t: finding; input and log in $build/findings" >&2
    exit 1
  fi
  (cd "$scratch/$t" && "$fuzzer" -merge=1 "$scratch/$t/merged" "$kept" "$scratch/$t/found") \
    >"$scratch/$t/merge.log" 2>&1
  grep -E '^MERGE-OUTER: [0-9]+ new files' "$scratch/$t/merge.log" || true
  find "$kept" -type f -delete
  cp "$scratch/$t/merged"/* "$kept/"
  echo "fuzz_$t before: $before"
  echo "fuzz_$t after:  $(coverage "$fuzzer" "$kept")"
done
