#!/usr/bin/env python3
"""Do two builds send the terminal the same bytes?

Runs the delivered programs of each build through the same screens and compares what
reached the terminal, byte for byte: recordings made headless on the virtual clock (the
study menu's tour, the disk introduction, the viewer, a marquee: every frame of them, as
the composer writes them for xterm-256color), and the static screens on a pseudo-terminal
under several terminal types (the disk introduction, the viewer and its keys), each key
sent once the terminal has been quiet for a while.

    bench/same_bytes.py BUILD_A BUILD_B [--out DIR]

Exit status 0 when every pair is the same, 1 when any differs.
"""
import argparse
import os
import pty
import random
import select
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STUDIES = os.path.join(ROOT, "programs", "studymenu", "studies")
TERMS = ["xterm-256color", "xterm", "xterm-direct", "linux", "vt100", "screen-256color"]


def program(build, name):
    return os.path.join(build, "programs", name, name)


def make_files(out):
    rnd = random.Random(7)
    words = "study lesson chapter answer question figure table example review note".split()
    lines, size = [], 0
    while size < 60000:
        s = "%4d " % (len(lines) + 1)
        while len(s) < 62:
            s += rnd.choice(words) + " "
        lines.append(s[:62] + "\r\n")
        size += 64
    with open(os.path.join(out, "STUDY64K.TXT"), "w", newline="") as f:
        f.write("".join(lines))
    with open(os.path.join(out, "viewer.script"), "w") as f:
        f.write("=A1,7,15,2\ngASTUDY64K.TXT\nQ\nQUIT\n")
    with open(os.path.join(out, "marquee.script"), "w") as f:
        f.write('=A0,14\n=B\n23,,70,8,"A MARQUEE ACROSS THE TERMINAL, ONE COLUMN A RETRACE"\nQUIT\n')


def recordings(build, out, tag):
    """name -> path of the recording made by `build`."""
    tour = ["wait:20s"]
    for _ in range(10):
        tour += ["Down", "Enter", "wait:1s", "PgDn", "PgDn", "End", "Home", "Up", "Esc", "wait:5s"]
    tour += ["q", "wait:20s"]
    runs = {
        "studymenu": ([program(build, "studymenu"), "--headless", "--clock", "1994-03-05T10:00:00",
                       "--drive", STUDIES, "--keys", " ".join(tour)], ROOT),
        "diskintro": ([program(build, "diskintro"), "--headless", "--keys",
                       "wait:2s Space wait:2s Down Down Enter wait:5s Esc wait:5s Esc"], ROOT),
        "viewer": ([program(build, "scriptrt"), "--headless", "--keys",
                    "wait:1s PgDn PgDn Down Down Up End PgUp Home Esc", "viewer.script"], out),
        "marquee": ([program(build, "scriptrt"), "--headless", "marquee.script"], out),
    }
    made = {}
    for name, (cmd, cwd) in runs.items():
        path = os.path.join(out, "%s.%s.cast" % (name, tag))
        subprocess.run(cmd[:1] + ["--record", path] + cmd[1:], cwd=cwd, capture_output=True)
        made[name] = path
    return made


def on_pty(cmd, cwd, term, keys):
    """Everything `cmd` writes to an 80 x 25 pseudo-terminal, each key sent after quiet."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.environ.update({"TERM": term, "LANG": "C.UTF-8", "COLUMNS": "80", "LINES": "25"})
        os.environ.pop("COLORTERM", None)
        os.execv(cmd[0], cmd)
    import fcntl
    import struct
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    data = bytearray()

    def drain(quiet):
        end = time.time() + 10
        while time.time() < end:
            ready, _, _ = select.select([fd], [], [], quiet)
            if not ready:
                return True
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return False
            if not chunk:
                return False
            data.extend(chunk)
        return True

    alive = drain(0.4)
    for key in keys:
        if not alive:
            break
        os.write(fd, key)
        alive = drain(0.3)
    if alive:
        os.write(fd, b"\x1b")
        drain(0.3)
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)
    return bytes(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--out")
    args = parser.parse_args()
    args.a, args.b = os.path.abspath(args.a), os.path.abspath(args.b)
    out = args.out or tempfile.mkdtemp(prefix="same_bytes.")
    os.makedirs(out, exist_ok=True)
    make_files(out)
    differ = 0
    casts = [recordings(b, out, tag) for tag, b in (("a", args.a), ("b", args.b))]
    for name in casts[0]:
        # The header line holds the moment of the run; the events are what counts.
        one, two = (open(c[name], "rb").read().partition(b"\n")[2] for c in casts)
        same = one == two and len(one) > 0
        differ += not same
        print("%-4s recording %-10s %9d bytes %s" % ("same" if same else "DIFF", name, len(one),
                                                      "" if same else "(%d)" % len(two)))
    down, up = b"\x1b[B", b"\x1b[A"
    for term in TERMS:
        for name, cmd, cwd, keys in (
                ("diskintro", "diskintro", ROOT, [b" "]),
                ("viewer", "scriptrt", out,
                 [b"\x1b[6~", down, down, up, b"\x1b[6~", b"\x1b[5~", b"\x1b[F", b"\x1b[H"])):
            runs = []
            for b in (args.a, args.b):
                argv = [program(b, cmd)] + (["viewer.script"] if name == "viewer" else [])
                runs.append(on_pty(argv, cwd, term, keys))
            same = runs[0] == runs[1] and len(runs[0]) > 0
            differ += not same
            print("%-4s %-15s %-10s %9d bytes %s" % ("same" if same else "DIFF", term, name,
                                                    len(runs[0]),
                                                    "" if same else "(%d)" % len(runs[1])))
    print("raw files in", out)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
