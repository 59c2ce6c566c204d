#!/usr/bin/env bash
# Measures the project's programs on a pseudo-terminal with ptyperf.py, side by side in one
# run with the terminal tools people use for the same jobs: dialog --menu and whiptail
# --menu (12 items), less and dialog --textbox on a 64 KiB file. Then times a headless tour
# of studymenu against its virtual time. Prints a summary table and the goals; every raw
# JSON line is kept in the output directory.
#
#   bench/run_ptyperf.sh [--build DIR] [--also DIR]... [--ptyperf PATH] [--repeat N]
#                        [--idle S] [--tours N] [--out DIR]
#
#   --build DIR    the build of the programs (configured with -DTEXTSTAGE_BENCH=ON, so that
#                  bench/tour_keys is there too); default: build/ in the project
#   --also DIR     another build of the same programs, measured in the same run (for
#                  example a statically linked one); repeatable
#   --ptyperf PATH ptyperf.py; default: ../shared/bench/ptyperf.py from the project root
#   --repeat N     runs of each program, the median reported (default 5)
#   --idle S       seconds each program sits waiting for a key (default 10)
#   --tours N      headless tours timed (default 20)
#   --out DIR      where the results go (default: a new directory under /tmp)
#
# dialog, whiptail and less are installed from the distribution with apt-get when they are
# missing (the script says so); they are needed for the measurement only.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
also=()
ptyperf="$root/../shared/bench/ptyperf.py"
repeat=5
idle=10
tours=20
out=""

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --also) also+=("$2"); shift 2 ;;
    --ptyperf) ptyperf=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --tours) tours=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_ptyperf.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

build=$(cd "$build" && pwd)
[ -f "$ptyperf" ] || { echo "run_ptyperf.sh: no ptyperf.py at $ptyperf (give --ptyperf)" >&2; exit 2; }
for dir in "$build" "${also[@]}"; do
  for program in programs/diskintro/diskintro programs/studymenu/studymenu \
                 programs/scriptrt/scriptrt; do
    [ -x "$dir/$program" ] || { echo "run_ptyperf.sh: $dir/$program is not built" >&2; exit 2; }
  done
done
[ -x "$build/bench/tour_keys" ] || {
  echo "run_ptyperf.sh: $build/bench/tour_keys is not built (configure with -DTEXTSTAGE_BENCH=ON)" >&2
  exit 2
}

# The peers, for the measurement only.
missing=()
command -v dialog >/dev/null || missing+=(dialog)
command -v whiptail >/dev/null || missing+=(whiptail)
command -v less >/dev/null || missing+=(less)
if [ ${#missing[@]} -gt 0 ]; then
  echo "run_ptyperf.sh: installing ${missing[*]} from the distribution (apt-get) for the measurement"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

[ -n "$out" ] || out=$(mktemp -d /tmp/textstage-ptyperf.XXXXXX)
mkdir -p "$out"
results="$out/results.jsonl"
: > "$results"

# The 64 KiB file: 1024 numbered lines of words, 64 bytes each with their line end; LF for
# less and dialog, CR LF for the runtime's viewer (its lines end at CR).
python3 - "$out" <<'EOF'
import random, sys
rnd = random.Random(6)
words = ("grace faith hope love light word spirit truth peace mercy lord king people church "
         "prayer joy").split()
lines = []
for i in range(1, 1025):
    s = "%4d " % i
    while len(s) < 64:
        s += rnd.choice(words) + " "
    lines.append(s)
with open(sys.argv[1] + "/study64k.txt", "w") as f:
    f.write("".join(l[:63] + "\n" for l in lines))
with open(sys.argv[1] + "/STUDY64K.TXT", "w", newline="") as f:
    f.write("".join(l[:62] + "\r\n" for l in lines))
EOF
printf '=A1,7,15,2\ngASTUDY64K.TXT\nQ\nQUIT\n' > "$out/viewer.script"

items="1 a 2 b 3 c 4 d 5 e 6 f 7 g 8 h 9 i 10 j 11 k 12 l"
studies="$root/programs/studymenu/studies"

# measure LABEL ptyperf-arguments...: one JSON line, labelled, into the results.
measure() {
  local label=$1
  shift
  echo "  $label" >&2
  python3 "$ptyperf" --repeat "$repeat" --idle "$idle" "$@" |
    python3 -c 'import json, sys; d = json.load(sys.stdin); d["label"] = sys.argv[1]; print(json.dumps(d))' \
      "$label" >> "$results"
}

echo "run_ptyperf.sh: $repeat runs each, $idle s idle, results in $out" >&2
measure "dialog --menu, 12 items" --cmd "dialog --menu Pick 20 60 12 $items" \
  --expect Cancel --key Down --quit-key Enter
measure "whiptail --menu, 12 items" --cmd "whiptail --menu Pick 20 60 12 $items" \
  --expect Cancel --key Down --quit-key Enter
measure "less, 64 KiB file" --cmd "less study64k.txt" --cwd "$out" \
  --expect "   1 " --key Down --quit-key q
measure "dialog --textbox, 64 KiB file" --cmd "dialog --textbox study64k.txt 25 80" --cwd "$out" \
  --expect "   1 " --key Down --quit-key Enter

for dir in "$build" "${also[@]}"; do
  tag=$(basename "$dir")
  # The first screen waits with a time-out of 50 s: the idle figures are those of a timed
  # wait. Enter brings the second screen.
  measure "diskintro ($tag)" --cmd "$dir/programs/diskintro/diskintro" \
    --expect "press any key" --key Enter --key-expect "LW-101" --quit-key Enter
  # The menu waits without a time-out; Down moves the bar one item.
  measure "studymenu M ($tag)" --cmd "$dir/programs/studymenu/studymenu M" --cwd "$studies" \
    --expect "Study One" --key Down --quit-key Esc --quit-timeout 6
  measure "scriptrt viewer, 64 KiB file ($tag)" \
    --cmd "$dir/programs/scriptrt/scriptrt viewer.script" --cwd "$out" \
    --expect "   1 " --key Down --quit-key Esc
done

# The headless tour: the real program on the timeline that tour_keys builds.
echo "  headless tour of studymenu" >&2
"$build/bench/tour_keys" > "$out/tour.txt"
python3 - "$out/tour.txt" "$tours" "$studies" "$results" "$build" "${also[@]}" <<'EOF'
import json, statistics, subprocess, sys, time
tour_file, tours, studies, results = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
keys, virtual = open(tour_file).read().splitlines()[:2]
virtual = float(virtual)
for build in sys.argv[5:]:
    cmd = [build + "/programs/studymenu/studymenu", "--headless", "--clock", "1994-03-05T10:00:00",
           "--keys", keys]
    walls = []
    for _ in range(tours):
        t = time.perf_counter()
        status = subprocess.run(cmd, cwd=studies, stdout=subprocess.DEVNULL).returncode
        walls.append(time.perf_counter() - t)
        if status != 0:
            sys.exit("the headless tour ended with status %d" % status)
    wall = statistics.median(walls)
    line = {"label": "studymenu headless tour (%s)" % build.rstrip("/").split("/")[-1],
            "tour": True, "virtual_s": virtual, "wall_ms": round(wall * 1000, 3),
            "speedup": round(virtual / wall), "tours": tours}
    with open(results, "a") as f:
        f.write(json.dumps(line) + "\n")
EOF

# The summary and the goals.
python3 - "$results" <<'EOF'
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
def fig(r, k):
    v = r.get("median", r).get(k)
    return "–" if v is None else ("%g" % v)
print("| program | start-up ms | first screen B | peak RSS KiB | idle CPU ms | idle wake-ups/s "
      "| key | key latency ms | key settle ms | key bytes |")
print("|---|---|---|---|---|---|---|---|---|---|")
for r in rows:
    if r.get("tour"):
        continue
    print("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
        r["label"], fig(r, "startup_ms"), fig(r, "first_screen_bytes"), fig(r, "peak_rss_kb"),
        fig(r, "idle_cpu_ms"), fig(r, "idle_wakeups_per_s"), r.get("key", "–"),
        fig(r, "key_latency_ms"), fig(r, "key_settle_ms"), fig(r, "key_bytes")))
    if r.get("errors") or r.get("error"):
        print("|   errors: %s |" % (r.get("errors") or r.get("error")))
print()
for r in rows:
    if r.get("tour"):
        print("%s: %.3f s of virtual time in %.3f ms (median of %d): %d times real time" % (
            r["label"], r["virtual_s"], r["wall_ms"], r["tours"], r["speedup"]))
print()
by = {r["label"]: r.get("median", r) for r in rows}
dialog = by["dialog --menu, 12 items"]
def check(name, ok, text):
    print("%-4s %s: %s" % ("met" if ok else "MISS", name, text))
for r in rows:
    label, m = r["label"], r.get("median", r)
    if r.get("tour"):
        check("tour", r["speedup"] >= 500, "%s %d x real time (goal 500 x)" % (label, r["speedup"]))
        continue
    if label.startswith("diskintro"):
        ratio = m["startup_ms"] / dialog["startup_ms"]
        check("start-up", ratio <= 0.5, "%s %.3f ms = %.2f of dialog's %.3f ms (goal 0.5)" % (
            label, m["startup_ms"], ratio, dialog["startup_ms"]))
        ticks = 1193182 / 65536
        check("timed wait", m["idle_wakeups_per_s"] <= ticks * 1.01,
              "%s %.2f wake-ups/s while waiting with a time-out (goal: at most one a tick, %.2f/s)"
              % (label, m["idle_wakeups_per_s"], ticks))
    if label.startswith(("diskintro", "studymenu")):
        ratio = m["peak_rss_kb"] / dialog["peak_rss_kb"]
        check("memory", ratio <= 0.6, "%s %d KiB = %.2f of dialog's %d KiB (goal 0.6)" % (
            label, m["peak_rss_kb"], ratio, dialog["peak_rss_kb"]))
    if label.startswith("studymenu"):
        check("idle", m["idle_cpu_ms"] == 0 and m["idle_wakeups_per_s"] == 0,
              "%s %g ms CPU, %g wake-ups/s waiting without a time-out (goal 0, 0)" % (
                  label, m["idle_cpu_ms"], m["idle_wakeups_per_s"]))
        check("Down bytes", m["key_bytes"] <= 131, "%s %d bytes (goal: no more than 131; dialog "
              "in this run %d)" % (label, m["key_bytes"], dialog["key_bytes"]))
        check("key latency", m["key_latency_ms"] <= dialog["key_latency_ms"],
              "%s %.3f ms to the first byte of Down's effect (dialog %.3f ms)" % (
                  label, m["key_latency_ms"], dialog["key_latency_ms"]))
EOF
echo "run_ptyperf.sh: raw figures in $results" >&2
