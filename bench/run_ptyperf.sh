#!/usr/bin/env bash
# Measures the project's programs on a pseudo-terminal with ptyperf.py, side by side in one
# run with the terminal tools people use for the same jobs: dialog --menu and whiptail
# --menu (12 items), less and dialog --textbox on a 64 KiB file. The runs are interleaved:
# each round runs every program once, in turn, so that the machine's changing load falls
# on all alike; medians and ranges over the rounds are reported, and the goals as ratios to
# dialog --menu of the same run. Then times a headless tour of studymenu against its
# virtual time. Every raw JSON line is kept in the output directory. Works from any folder.
#
#   bench/run_ptyperf.sh [--build DIR] [--also DIR]... [--ptyperf PATH] [--rounds N]
#                        [--idle S] [--tours N] [--out DIR]
#
#   --build DIR    the build of the programs (configured with -DTEXTSTAGE_BENCH=ON, so that
#                  bench/tour_keys is there too); default: build-release/ in the project
#   --also DIR     another build of the same programs, measured in the same run (for
#                  example the test build, build/); repeatable
#   --ptyperf PATH ptyperf.py; default: ../shared/bench/ptyperf.py from the project root
#   --rounds N     interleaved rounds, at least 9 (default 9)
#   --idle S       seconds each program sits waiting for a key (default 10)
#   --tours N      headless tours timed (default 20)
#   --out DIR      where the results go (default: a new directory under /tmp)
#
# dialog, whiptail and less are installed from the distribution with apt-get when they are
# missing (the script says so); they are needed for the measurement only.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
also=()
ptyperf="$root/../shared/bench/ptyperf.py"
rounds=9
idle=10
tours=20
out=""

while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --also) also+=("$2"); shift 2 ;;
    --ptyperf) ptyperf=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --tours) tours=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    -h|--help) sed -n '2,26p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run_ptyperf.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done

[ "$rounds" -ge 9 ] 2>/dev/null || { echo "run_ptyperf.sh: --rounds takes 9 or more" >&2; exit 2; }
# Every folder absolute, as the programs run in other folders.
build=$(cd "$build" && pwd)
for i in "${!also[@]}"; do also[$i]=$(cd "${also[$i]}" && pwd); done
ptyperf=$(cd "$(dirname "$ptyperf")" && pwd)/$(basename "$ptyperf")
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

# entrant LABEL ptyperf-arguments...: one program of the rounds.
labels=()
entrants=()
entrant() {
  local label=$1
  shift
  labels+=("$label")
  local quoted
  printf -v quoted '%q ' "$@"
  entrants+=("$quoted")
}

entrant "dialog --menu, 12 items" --cmd "dialog --menu Pick 20 60 12 $items" \
  --expect Cancel --key Down --quit-key Enter
entrant "whiptail --menu, 12 items" --cmd "whiptail --menu Pick 20 60 12 $items" \
  --expect Cancel --key Down --quit-key Enter
entrant "less, 64 KiB file" --cmd "less study64k.txt" --cwd "$out" \
  --expect "   1 " --key Down --quit-key q
entrant "dialog --textbox, 64 KiB file" --cmd "dialog --textbox study64k.txt 25 80" --cwd "$out" \
  --expect "   1 " --key Down --quit-key Enter
for dir in "$build" "${also[@]}"; do
  tag=$(basename "$dir")
  # The first screen waits with a time-out of 50 s: the idle figures are those of a timed
  # wait. Enter brings the second screen.
  entrant "diskintro ($tag)" --cmd "$dir/programs/diskintro/diskintro" \
    --expect "press any key" --key Enter --key-expect "LW-101" --quit-key Enter
  # The menu waits without a time-out; Down moves the bar one item.
  entrant "studymenu M ($tag)" --cmd "$dir/programs/studymenu/studymenu M" --cwd "$studies" \
    --expect "Study One" --key Down --quit-key Esc --quit-timeout 6
  entrant "scriptrt viewer, 64 KiB file ($tag)" \
    --cmd "$dir/programs/scriptrt/scriptrt viewer.script" --cwd "$out" \
    --expect "   1 " --key Down --quit-key Esc
done

echo "run_ptyperf.sh: $rounds rounds of ${#entrants[@]} programs, $idle s idle, results in $out" >&2
for round in $(seq 1 "$rounds"); do
  echo "  round $round" >&2
  for k in "${!entrants[@]}"; do
    eval "args=(${entrants[$k]})"
    python3 "$ptyperf" --repeat 1 --idle "$idle" "${args[@]}" |
      python3 -c 'import json, sys; d = json.load(sys.stdin); d["label"] = sys.argv[1]; d["round"] = int(sys.argv[2]); print(json.dumps(d))' \
        "${labels[$k]}" "$round" >> "$results"
  done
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

# The pace of an animation: a marquee's steps a second, as the terminal receives them.
echo "  animation pace" >&2
python3 "$root/bench/animation_pace.py" "$build/programs/scriptrt/scriptrt" |
  python3 -c 'import json, sys; d = json.load(sys.stdin); d["label"] = "animation pace"; d["pace"] = True; print(json.dumps(d))' \
    >> "$results"

# The summary and the goals: medians and ranges over the rounds.
python3 - "$results" <<'EOF'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1])]
runs, tours, order = {}, [], []
paces = [r for r in rows if r.get("pace")]
rows = [r for r in rows if not r.get("pace")]
for r in rows:
    if r.get("tour"):
        tours.append(r)
        continue
    if r["label"] not in runs:
        order.append(r["label"])
    runs.setdefault(r["label"], []).append(r)
def values(label, key):
    return [r[key] for r in runs[label] if isinstance(r.get(key), (int, float))]
def med(label, key):
    v = values(label, key)
    return statistics.median(v) if v else float("nan")
def cell(label, key):
    v = values(label, key)
    if not v:
        return "–"
    m = statistics.median(v)
    return "%g" % m if min(v) == max(v) else "%g (%g–%g)" % (m, min(v), max(v))
keys = ["startup_ms", "first_screen_bytes", "peak_rss_kb", "idle_cpu_ms", "idle_wakeups_per_s",
        "key_latency_ms", "key_bytes"]
print("| program | start-up ms | first screen B | peak RSS KiB | idle CPU ms | idle wake-ups/s "
      "| key latency ms | key bytes |")
print("|---|---|---|---|---|---|---|---|")
for label in order:
    print("| %s | %s |" % (label, " | ".join(cell(label, k) for k in keys)))
    errors = [r.get("errors") or r.get("error") for r in runs[label] if r.get("errors") or r.get("error")]
    if errors:
        print("|   errors: %s |" % errors[0])
print()
for r in tours:
    print("%s: %.3f s of virtual time in %.3f ms (median of %d): %d times real time" % (
        r["label"], r["virtual_s"], r["wall_ms"], r["tours"], r["speedup"]))
for r in paces:
    print("animation pace: %d frames of a marquee in %.3f s: %.2f steps/s" % (
        r["frames"], r["seconds"], r["steps_per_s"]))
print()
dialog = "dialog --menu, 12 items"
d_start, d_rss, d_key = med(dialog, "startup_ms"), med(dialog, "peak_rss_kb"), med(dialog, "key_latency_ms")
def check(name, ok, text):
    print("%-4s %s: %s" % ("met" if ok else "MISS", name, text))
def ratios(label, key):
    return sorted(r[key] / d[key] for r, d in zip(runs[label], runs[dialog]) if r.get(key) and d.get(key))
for label in order:
    if label.startswith("diskintro"):
        q = ratios(label, "startup_ms")
        m = statistics.median(q)
        check("start-up", m <= 0.45, "%s %.3f ms, %.2f of dialog's %.3f ms (rounds %.2f to %.2f; goal 0.45)"
              % (label, med(label, "startup_ms"), m, d_start, q[0], q[-1]))
        check("first screen", med(label, "first_screen_bytes") <= 1000,
              "%s %d bytes (goal 1000)" % (label, med(label, "first_screen_bytes")))
        ticks = 1193182 / 65536
        w = med(label, "idle_wakeups_per_s")
        check("timed wait", w <= ticks * 1.01,
              "%s %.2f wake-ups/s waiting with a time-out (goal: at most one a tick, %.2f/s)" % (label, w, ticks))
    if label.startswith(("diskintro", "studymenu")):
        ratio = med(label, "peak_rss_kb") / d_rss
        check("memory", ratio <= 0.45, "%s %d KiB, %.2f of dialog's %d KiB (goal 0.45)" % (
            label, med(label, "peak_rss_kb"), ratio, d_rss))
    if label.startswith("studymenu"):
        c, w = med(label, "idle_cpu_ms"), med(label, "idle_wakeups_per_s")
        check("idle", c == 0 and w == 0, "%s %g ms CPU, %g wake-ups/s waiting without a time-out (goal 0, 0)"
              % (label, c, w))
        check("Down bytes", med(label, "key_bytes") <= 80, "%s %d bytes (goal 80; dialog %d)" % (
            label, med(label, "key_bytes"), med(dialog, "key_bytes")))
        ratio = med(label, "key_latency_ms") / d_key
        check("key to screen", ratio <= 0.8, "%s %.3f ms, %.2f of dialog's %.3f ms (goal 0.8)" % (
            label, med(label, "key_latency_ms"), ratio, d_key))
    if label.startswith("scriptrt viewer"):
        check("viewer Down", med(label, "key_bytes") <= 110, "%s %d bytes (goal 110; less %d)" % (
            label, med(label, "key_bytes"), med("less, 64 KiB file", "key_bytes")))
for r in paces:
    check("animation pace", abs(r["steps_per_s"] - 70) <= 1.4,
          "%.2f steps/s (goal 70 +- 2 %%)" % r["steps_per_s"])
EOF
echo "run_ptyperf.sh: raw figures in $results" >&2
