#!/usr/bin/env python3
"""The pace of an animation as a terminal sees it: steps a second of a marquee.

Runs `scriptrt` on a fresh 80 x 25 pseudo-terminal (TERM=xterm-256color) with a script
whose title marquee waits for the retrace between its steps, reads what arrives with the
time of each read, and counts the frames (the host sends each in one write, a retrace
apart) from the first to the last step. Prints one JSON line: frames, seconds, steps/s.

  bench/animation_pace.py SCRIPTRT
"""

import json
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

SCRIPT = '=A0,14\n=B\n23,,70,8,"A MARQUEE ACROSS THE TERMINAL, ONE COLUMN A RETRACE"\nQUIT\n'


def main():
    scriptrt = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "pace.script")
    with open(path, "w") as f:
        f.write(SCRIPT)
    master, slave = pty.openpty()
    os.set_blocking(master, False)
    import fcntl, struct, termios
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    child = subprocess.Popen([scriptrt, "--drive", folder, path], stdin=slave, stdout=slave,
                             stderr=slave, env=env, start_new_session=True,
                             preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(slave)
    reads = []
    while True:
        ready, _, _ = select.select([master], [], [], 5)
        if not ready:
            break
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        reads.append((time.monotonic(), len(data)))
    child.wait()
    # The marquee's steps: the reads after the first screen, up to the end.
    steps = [t for t, n in reads[2:-2] if n > 0]
    seconds = steps[-1] - steps[0]
    print(json.dumps({"frames": len(steps), "seconds": round(seconds, 3),
                      "steps_per_s": round((len(steps) - 1) / seconds, 2)}))


main()
