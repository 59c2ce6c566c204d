#!/usr/bin/env bash
# fuzz/run_short.sh [SECONDS [WORKERS [TARGET...]]]: builds the fuzz targets in build-fuzz/
# (clang, -DTEXTSTAGE_FUZZ=ON) and runs each for SECONDS (default 20) of wall time, the
# targets side by side; with WORKERS above 1, each target runs that many processes
# (libFuzzer's -fork). Every run first replays its seeds (corpus/TARGET) and the inputs of
# past findings (regressions/TARGET); what it finds beyond them stays in a scratch folder.
# Prints each target's time and executions. Fails on a finding, whose input is kept in
# build-fuzz/findings/. Without clang and libFuzzer it says so and does nothing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-20}
workers=${2:-1}
shift $(($# > 2 ? 2 : $#))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(arguments expander interpreter viewer renderer check keys terminfo
  script_file host_options probe_reply host_drive)
root=$PWD
build=$(realpath -m "${TEXTSTAGE_FUZZ_BUILD:-build-fuzz}")

# True when clang++ can build and link a libFuzzer target.
have_libfuzzer() {
  command -v clang++ >/dev/null || return 1
  local probe
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe/p.cc"
  clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cc" -o "$probe/p" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}

if ! have_libfuzzer; then
  echo "fuzz: skipped: clang++ with libFuzzer (-fsanitize=fuzzer) is not installed"
  exit 0
fi

fuzzers=()
for t in "${targets[@]}"; do fuzzers+=("fuzz_$t"); done
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTEXTSTAGE_FUZZ=ON -DTEXTSTAGE_TESTS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
findings=$build/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# run_target TARGET: one bounded run; its log in the scratch folder.
run_target() {
  local t=$1 dirs=("$scratch/$t/corpus")
  mkdir -p "$scratch/$t/corpus" "$scratch/$t/artifacts"
  for d in "$root/fuzz/corpus/$t" "$root/fuzz/regressions/$t"; do [ -d "$d" ] && dirs+=("$d"); done
  local options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096
    -artifact_prefix="$scratch/$t/artifacts/" -print_final_stats=1)
  [ "$workers" -gt 1 ] && options+=(-fork="$workers")
  (cd "$scratch/$t" && "$build/fuzz/fuzz_$t" "${options[@]}" "${dirs[@]}") >"$scratch/$t/log" 2>&1
}

# The executions a finished run reports (fork mode: the last "#N:" line).
executions() {
  local log=$1
  if grep -q '^stat::number_of_executed_units' "$log"; then
    grep '^stat::number_of_executed_units' "$log" | awk '{s += $2} END {print s}'
  else
    grep -oE '^#[0-9]+:' "$log" | tail -1 | tr -d '#:'
  fi
}

declare -A pids status started ended
for t in "${targets[@]}"; do
  started[$t]=$(date +%s)
  run_target "$t" &
  pids[$t]=$!
done
failed=()
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then status[$t]=ok; else status[$t]=FINDING; failed+=("$t"); fi
  ended[$t]=$(date +%s)
done

printf '%-12s %8s %14s  %s\n' target seconds executions result
for t in "${targets[@]}"; do
  printf '%-12s %8s %14s  %s\n' "$t" "$((ended[$t] - started[$t]))" \
    "$(executions "$scratch/$t/log")" "${status[$t]}"
done
[ ${#failed[@]} -eq 0 ] && exit 0

mkdir -p "$findings"
for t in "${failed[@]}"; do
  echo "=== fuzz_$t: finding" >&2
  grep -E 'ERROR|runtime error|fuzz: |SUMMARY|Test unit written|Deadly|Timeout' "$scratch/$t/log" | \
    head -20 >&2 || tail -30 "$scratch/$t/log" >&2
  cp "$scratch/$t/log" "$findings/$t.log"
  cp "$scratch/$t"/artifacts/* "$findings/" 2>/dev/null || true
done
echo "fuzz: findings in ${failed[*]}; inputs and logs in $findings" >&2
exit 1
