#!/usr/bin/env bash
# The goals of docs/performance.md in one interleaved run, beside dialog and less and the
# floors of a start: a C program that writes diskintro's first screen in one write and
# waits for a key (bench/floor.c), plainly and with libtinfo's set-up first. Each round
# runs every entrant in turn, so that the machine's changing load falls on all alike;
# ratios are taken within a round and reported as the median and range over the rounds.
# Works from any folder.
#
#   bench/run_goals.sh [--build DIR] [--before DIR] [--rounds N] [--starts N]
#                      [--ptyrun FILE.c] [--ptyperf FILE] [--out DIR]
#
#   --build DIR    the delivered programs (default: build-release/ in the project, as
#                  ./dev.sh run makes it)
#   --before DIR   another build of them, measured in the same rounds (an earlier commit)
#   --rounds N     interleaved rounds (default 10)
#   --starts N     starts of each entrant a round for start-up and memory (default 30)
#   --ptyrun FILE  the C launcher's source (default ../shared/bench/ptyrun.c from the
#                  project root, or ../../shared/bench from a worktree): a fresh 80 x 25
#                  pty a start, the time from the exec to an expected text
#   --ptyperf FILE ptyperf.py (default: beside ptyrun.c), for the key latency
#   --out DIR      where the raw figures go (default: a new directory under /tmp)
#
# What each figure is:
#   start-up       ptyrun: exec to diskintro's "press any key" (dialog: "Cancel"), the median
#                  of the starts of a round; the ratio to dialog's of the same round
#   peak memory    the largest resident set of the process (wait4's ru_maxrss), median of
#                  the starts; studymenu M from its study folder, three starts a round (its
#                  menu comes after 3.6 s of opening animation)
#   key            ptyperf: the median latency of 20 keys (Down and Up by turns) in the
#                  study menu and in dialog --menu; instructions a key by callgrind (not
#                  in the rounds): the difference between 200 keys and none, over 200,
#                  each count the median of three runs
#   viewer         ptyrun: exec to the 24th line of a 65,535-byte file (CR LF), scriptrt's
#                  viewer against less on the same file
#   --record       a marquee of 73 steps recorded headless: wall time over its frames
#   --check        peak memory of scriptrt --check on a 100,000-line script, a line
# Every entrant's file is dropped from the page cache first (posix_fadvise), so that each is
# read from the disk as after a boot.
# dialog and less are installed with apt-get when missing (the script says so); valgrind
# for the instruction count likewise.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-release"
before=""
rounds=10
starts=30
# The team's tools lie in shared/bench beside the project (or beside its worktrees' folder).
shared="$root/../shared/bench"
[ -d "$shared" ] || shared="$root/../../shared/bench"
ptyrun_c="$shared/ptyrun.c"
ptyperf="$shared/ptyperf.py"
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --starts) starts=$2; shift 2 ;;
    --ptyrun) ptyrun_c=$2; shift 2 ;;
    --ptyperf) ptyperf=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "run_goals.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "$build" && pwd)
[ -z "$before" ] || before=$(cd "$before" && pwd)
[ -n "$out" ] || out=$(mktemp -d /tmp/run_goals.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)

for tool in dialog less valgrind; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_goals.sh: installing $tool for the measurement" >&2
    apt-get install -y --no-install-recommends "$tool" >/dev/null
  fi
done
cc -O2 -o "$out/ptyrun" "$ptyrun_c" -lutil
# The floors are static, as the delivered programs are.
cc -O2 -static -o "$out/floor" "$root/bench/floor.c"
cc -O2 -static -DWITH_TINFO -o "$out/floor_tinfo" "$root/bench/floor.c" -ltinfo
# peak: runs a command and prints its peak resident set (KiB) from wait4. A small launcher,
# because a child's figure counts what its parent had before the exec.
cat > "$out/peak.c" <<'PEAK'
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
  (void)argc;
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
PEAK
cc -O2 -static -o "$out/peak" "$out/peak.c"

exec python3 - "$root" "$build" "$before" "$rounds" "$starts" "$ptyperf" "$out" <<'EOF'
import fcntl, json, os, pty, random, re, select, signal, statistics, struct, subprocess
import sys, termios, time

root, build, before, rounds, starts, ptyperf, out = sys.argv[1:]
rounds, starts = int(rounds), int(starts)
studies = os.path.join(root, "programs/studymenu/studies")
ptyrun = os.path.join(out, "ptyrun")
builds = [("after", build)] + ([("before", before)] if before else [])
MENU = "dialog --menu Pick 20 60 12 1 a 2 b 3 c 4 d 5 e 6 f 7 g 8 h 9 i 10 j 11 k 12 l".split()
dialog = ["/usr/bin/dialog"] + MENU[1:]


def program(b, name):
    return os.path.join(b, "programs", name, name)


# The viewer's file: 65,535 bytes of numbered lines, CR LF.
rnd = random.Random(7)
words = "study lesson chapter answer question figure table example review note".split()
lines, size = [], 0
while True:
    s = "%4d " % (len(lines) + 1)
    while len(s) < 62:
        s += rnd.choice(words) + " "
    line = s[:62] + "\r\n"
    if size + len(line) > 65535:
        break
    lines.append(line)
    size += len(line)
text = "".join(lines)
text += "x" * (65535 - len(text) - 2) + "\r\n"
with open(os.path.join(out, "STUDY64K.TXT"), "w", newline="") as f:
    f.write(text)
with open(os.path.join(out, "viewer.script"), "w") as f:
    f.write("=A1,7,15,2\ngASTUDY64K.TXT\nQ\nQUIT\n")
line24 = lines[23][5:22]
with open(os.path.join(out, "marquee.script"), "w") as f:
    f.write('=A0,14\n=B\n23,,70,8,"A MARQUEE ACROSS THE TERMINAL, ONE COLUMN A RETRACE"\nQUIT\n')
with open(os.path.join(out, "empty.script"), "w") as f:
    f.write("=A0,14\n=B\nQUIT\n")


def capture(cmd, cwd, expect):
    """What a program writes to its first screen (until quiet after `expect`)."""
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8", "HOME": "/root"}
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(cmd[0], cmd, env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen, end = b"", time.monotonic() + 10
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            seen += os.read(master, 65536)
        elif expect.encode() in seen:
            break
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    return seen


screen_file = os.path.join(out, "diskintro.screen")
with open(screen_file, "wb") as f:
    f.write(capture([program(build, "diskintro")], studies, "press any key"))


def run_ptyrun(n, expect, cmd, cwd=None):
    args = [ptyrun, str(n), expect] + (["-d", cwd] if cwd else []) + ["--"] + cmd
    lines = subprocess.run(args, capture_output=True, text=True).stdout.splitlines()
    runs = []
    for l in lines:
        m = re.match(r"run \d+ exec_to_text_us (\S+) .* minflt (\d+) cpu_us (\d+) maxrss_kb (\d+)", l)
        if m and float(m.group(1)) > 0:
            runs.append({"us": float(m.group(1)), "flt": int(m.group(2)),
                         "cpu": int(m.group(3)), "kb": int(m.group(4))})
    if not runs:
        return None
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}


def run_keys(cmd, cwd, expect, quit_key):
    keys = []
    for _ in range(10):
        keys += ["--key", "Down", "--key", "Up"]
    p = subprocess.run(["python3", ptyperf, "--cmd", " ".join(cmd), "--cwd", cwd, "--expect",
                        expect, "--quit-key", quit_key, "--quit-timeout", "6", "--repeat", "1"]
                       + keys, capture_output=True, text=True)
    try:
        d = json.loads(p.stdout.splitlines()[-1])
        v = [k["key_latency_ms"] for k in d["keys"] if k.get("key_latency_ms")]
        return {"ms": statistics.median(v), "bytes": statistics.median(k["key_bytes"] for k in d["keys"])}
    except (IndexError, KeyError, ValueError, statistics.StatisticsError):
        return None


def run_record(b):
    walls = {}
    for name in ("marquee", "empty"):
        cast = os.path.join(out, name + ".cast")
        t = time.perf_counter()
        subprocess.run([program(b, "scriptrt"), "--headless", "--record", cast,
                        os.path.join(out, name + ".script")], check=True)
        walls[name] = time.perf_counter() - t
        frames = sum(1 for _ in open(cast)) - 1
        walls[name + "_frames"] = frames
    steps = walls["marquee_frames"] - walls["empty_frames"]
    return {"us": (walls["marquee"] - walls["empty"]) * 1e6 / steps, "frames": steps}


results = []  # (round, label, figures)


def note(r, label, figures):
    if figures is not None:
        results.append((r, label, figures))
        with open(os.path.join(out, "raw.jsonl"), "a") as f:
            f.write(json.dumps({"round": r, "label": label, **figures}) + "\n")


# What a start maps depends on how the program's file came into the page cache: a file
# just written by the linker (or by cp) is held in other pieces than one read from the
# disk, and the kernel maps a fault's neighbours only where they are held alike. Every
# entrant's file is let go from the cache first, so that each is read as after a boot.
def uncache(path):
    try:
        fd = os.open(path, os.O_RDONLY)
    except OSError:
        return
    try:
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


for path in [dialog[0], "/usr/bin/less", os.path.join(out, "floor"), os.path.join(out, "floor_tinfo")] + [
        program(b, name) for _, b in builds for name in ("diskintro", "studymenu", "scriptrt")]:
    uncache(path)

print("run_goals.sh: %d rounds of %d starts, results in %s" % (rounds, starts, out), file=sys.stderr)
for r in range(1, rounds + 1):
    print("  round %d  (load %.1f)" % (r, os.getloadavg()[0]), file=sys.stderr)
    note(r, "start dialog", run_ptyrun(starts, "Cancel", dialog))
    note(r, "start floor", run_ptyrun(starts, "press any key", [os.path.join(out, "floor"), screen_file]))
    note(r, "start floor+tinfo", run_ptyrun(starts, "press any key", [os.path.join(out, "floor_tinfo"), screen_file]))
    for tag, b in builds:
        note(r, "start diskintro " + tag, run_ptyrun(starts, "press any key", [program(b, "diskintro")], studies))
    for tag, b in builds:
        note(r, "start studymenu " + tag, run_ptyrun(3, "Study One", [program(b, "studymenu"), "M"], studies))
    note(r, "viewer less", run_ptyrun(starts, line24, ["/usr/bin/less", "STUDY64K.TXT"], out))
    for tag, b in builds:
        note(r, "viewer scriptrt " + tag, run_ptyrun(starts, line24, [program(b, "scriptrt"), "viewer.script"], out))
    note(r, "key dialog", run_keys(dialog, out, "Cancel", "Enter"))
    for tag, b in builds:
        note(r, "key studymenu " + tag, run_keys([program(b, "studymenu"), "M"], studies, "Study One", "Esc"))
    for tag, b in builds:
        note(r, "record " + tag, run_record(b))

# Once: instructions a key (callgrind), memory of --check.
print("  instructions a key (callgrind)", file=sys.stderr)
# The menu's opening animation runs on the real clock, so how many of its frames a run
# draws varies by some 200 k instructions: each count is the median of three runs, and
# the keys are 200, so that what is left of it is 1 k a key at most.
instructions = {}
for tag, b in builds:
    counts = {}
    for n in (0, 200):
        runs = []
        for k in range(3):
            log = os.path.join(out, "callgrind.%s.%d.%d.log" % (tag, n, k))
            keys = []
            for _ in range(n // 2):
                keys += ["--key", "Down", "--key", "Up"]
            cmd = "valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file=%s %s M" % (
                log, program(b, "studymenu"))
            subprocess.run(["python3", ptyperf, "--cmd", cmd, "--cwd", studies, "--expect", "Study One",
                            "--timeout", "120", "--key-timeout", "20", "--quit-key", "Esc",
                            "--quit-timeout", "30", "--repeat", "1"] + keys, capture_output=True)
            m = re.search(r"Collected : (\d+)", open(log).read())
            if m:
                runs.append(int(m.group(1)))
        counts[n] = statistics.median(runs) if runs else None
    if counts[0] and counts[200]:
        instructions[tag] = (counts[200] - counts[0]) / 200

print("  --check of 100,000 lines", file=sys.stderr)
check = {}
source = ["=B"]
for i in range(10000):
    n = str(i)
    source += [":s" + n, "`11,1,40,10", "NA%d,2,text %s" % (i % 12, n), "BBt" + n, "`2", "BAn" + n,
               ":t" + n, "5A1,1,20,3,1", "BD", ":n" + n]
source.append("QUIT")
with open(os.path.join(out, "check.script"), "w") as f:
    f.write("\n".join(source) + "\n")
with open(os.path.join(out, "small.script"), "w") as f:
    f.write("=B\nQUIT\n")
for tag, b in builds:
    peaks = {}
    for name in ("check", "small"):
        p = subprocess.run([os.path.join(out, "peak"), program(b, "scriptrt"), "--check",
                            os.path.join(out, name + ".script")], capture_output=True, text=True)
        peaks[name] = int(p.stdout.split()[-1])
    check[tag] = {"kb": peaks["check"], "small_kb": peaks["small"],
                  "a_line": peaks["check"] * 1024 / len(source),
                  "more_a_line": (peaks["check"] - peaks["small"]) * 1024 / len(source)}

# The summary.
def series(label, key):
    return {r: f[key] for r, l, f in results if l == label and key in f}


def span(v):
    v = sorted(v)
    return "%.3g (%.3g–%.3g)" % (statistics.median(v), v[0], v[-1]) if v else "–"


def ratio(label, base, key):
    a, d = series(label, key), series(base, key)
    return [a[r] / d[r] for r in a if r in d and d[r]]


print("\n| figure | entrant | median (range over %d rounds) | ratio to the reference, median (range) |" % rounds)
print("|---|---|---|---|")
for label in ["start dialog", "start floor", "start floor+tinfo"] + ["start diskintro " + t for t, _ in builds]:
    print("| start-up µs | %s | %s | %s |" % (label[6:], span(series(label, "us").values()),
                                           span(ratio(label, "start dialog", "us"))))
for label in ["start dialog", "start floor", "start floor+tinfo"] + ["start diskintro " + t for t, _ in builds] + ["start studymenu " + t for t, _ in builds]:
    print("| peak memory KiB | %s | %s | %s |" % (label[6:], span(series(label, "kb").values()),
                                                span(ratio(label, "start dialog", "kb"))))
for label in ["start dialog"] + ["start diskintro " + t for t, _ in builds]:
    print("| page faults | %s | %s | |" % (label[6:], span(series(label, "flt").values())))
for label in ["key dialog"] + ["key studymenu " + t for t, _ in builds]:
    print("| key latency ms | %s | %s | %s |" % (label[4:], span(series(label, "ms").values()),
                                               span(ratio(label, "key dialog", "ms"))))
    print("| key bytes | %s | %s | |" % (label[4:], span(series(label, "bytes").values())))
for label in ["viewer less"] + ["viewer scriptrt " + t for t, _ in builds]:
    print("| viewer open µs | %s | %s | %s |" % (label[7:], span(series(label, "us").values()),
                                               span(ratio(label, "viewer less", "us"))))
for tag, _ in builds:
    print("| --record µs a frame | %s | %s | |" % (tag, span(series("record " + tag, "us").values())))
for tag, n in instructions.items():
    print("| instructions a key (callgrind) | studymenu %s | %.0f | |" % (tag, n))
for tag, c in check.items():
    print("| --check of 100,000 lines | %s | %d KiB peak: %.0f B a line (%.0f B a line above a 2-line script) | |"
          % (tag, c["kb"], c["a_line"], c["more_a_line"]))
EOF
