#!/usr/bin/env python3
"""Where a full-screen program's resident memory goes.

Starts COMMAND on a fresh 80 x 25 pseudo-terminal (TERM=xterm-256color, LANG=C.UTF-8),
waits until TEXT is on its output (or --wait seconds), then prints the resident set of
each of its mappings from /proc/PID/smaps, largest first, with VmHWM, and ends the
program with SIGTERM.

  bench/rss_breakdown.py [--expect TEXT] [--wait S] [--cwd DIR] -- COMMAND [ARGS...]
"""

import argparse
import collections
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--expect", help="text that shows the program is ready")
    ap.add_argument("--wait", type=float, default=5.0, help="longest wait for it, s")
    ap.add_argument("--cwd", help="directory to run in")
    ap.add_argument("command", nargs="+")
    o = ap.parse_args()

    env = {k: os.environ[k] for k in ("PATH", "HOME") if k in os.environ}
    env.update(TERM="xterm-256color", LANG="C.UTF-8")
    pid, master = pty.fork()
    if pid == 0:
        if o.cwd:
            os.chdir(o.cwd)
        os.execvpe(o.command[0], o.command, env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen = b""
    end = time.monotonic() + o.wait
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                seen += os.read(master, 65536)
            except OSError:
                break
        if o.expect and o.expect.encode() in seen:
            time.sleep(0.2)  # the rest of the frame
            break

    try:
        report(pid)
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)


def report(pid):
    rss = collections.Counter()
    name = "?"
    with open("/proc/%d/smaps" % pid) as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and ":" not in fields[0]:
                name = "%s %s" % (fields[5] if len(fields) > 5 else "[anonymous]", fields[1])
            elif fields[0] == "Rss:":
                rss[name] += int(fields[1])
    status = open("/proc/%d/status" % pid).read()
    for line in status.splitlines():
        if line.startswith(("VmHWM", "VmRSS", "RssAnon", "RssFile")):
            print(line)
    for mapping, kb in rss.most_common():
        if kb:
            print("%7d kB  %s" % (kb, mapping))


if __name__ == "__main__":
    sys.exit(main())
