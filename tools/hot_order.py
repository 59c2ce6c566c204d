#!/usr/bin/env python3
"""Writes the hot-first order of a delivered program's code and constants.

A program's first screen runs a few hundred of its functions, spread over the whole of
its code; the kernel maps pages around every fault, so the whole program became resident.
This script runs the delivered program itself on a fresh 80 x 25 pseudo-terminal under
valgrind's lackey (every instruction fetch and load traced), through the runs a person
makes (below, per program), and maps each address touched to the input section it came
from in the link's map. It writes a linker script fragment that places those sections,
in the order they were first touched, ahead of the rest of the code and of the constants:

  tools/hot_order.py PROGRAM [--build build-release] [--out cmake/hot_order/PROGRAM.ld]

The build (cmake/release.cmake) passes the fragment to the linker when it exists; names
the program no longer has are ignored by the linker, and without the file the program
links in the default order. Run it after a change that moves much code, on a build made
by `./dev.sh run` (build-release/ holds PROGRAM.map beside each program).
"""

import argparse
import bisect
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

DOWN, UP, RIGHT, ENTER, ESC = b"\x1b[B", b"\x1b[A", b"\x1b[C", b"\r", b"\x1b"
PGDN = b"\x1b[6~"

# Each run: the program's words, its folder, and the steps: ("see", TEXT) waits for TEXT on
# the screen, ("key", BYTES) types, ("wait", S) lets it go on. A run still going at its end
# is ended by SIGTERM, as by a terminal closed: the first run of each program is its first
# screen and that end.
RUNS = {
    "diskintro": [
        ([], "programs/studymenu/studies", [("see", "press any key"), ("wait", 0.5)]),
        ([], "programs/studymenu/studies",
         [("see", "press any key"), ("key", ENTER), ("see", "LW-101"), ("wait", 1.0),
          ("key", ENTER), ("wait", 2.0)]),
    ],
    "studymenu": [
        (["M"], "programs/studymenu/studies", [("see", "Study One"), ("wait", 0.5)]),
        (["M"], "programs/studymenu/studies",
         [("see", "Study One"), ("key", DOWN), ("wait", 0.3), ("key", DOWN), ("wait", 0.3),
          ("key", UP), ("wait", 0.3), ("key", b"a"), ("wait", 2.0), ("key", DOWN),
          ("wait", 0.3), ("key", ESC), ("wait", 2.0), ("key", ESC), ("wait", 3.0)]),
    ],
    "scriptrt": [
        (["viewer.script"], "examples",
         [("see", "viewer.txt"), ("wait", 0.5), ("key", PGDN), ("wait", 0.3), ("key", RIGHT),
          ("wait", 0.3), ("key", DOWN), ("wait", 0.3), ("key", ESC), ("wait", 1.0)]),
        (["marquee.script"], "examples", [("wait", 4.0), ("key", ENTER), ("wait", 1.0)]),
    ],
}

# What runs natively and not under valgrind, which shows a program no vDSO: the C library's
# set-up of the vDSO's symbols, and the lock it takes then.
NATIVE_ONLY = ["*libc.a:dl-object.o(.text)", "*libc.a:dl-lookup.o(.text)",
               "*libc.a:dl-vdso.o(.text)", "*libc.a:dl-setup_hash.o(.text)",
               "*libc.a:pthread_mutex_lock.o(.text)",
               "*libc.a:pthread_mutex_unlock.o(.text)"]

# Constants read where the trace cannot place them: by the kernel, as the strings a program
# passes to system calls (the "" of fstat's fstatat, a path), and through strings and
# numbers that the link merges with another object's equal ones (the trace names that
# object, which may come second). Every merged string and number is a few tens of KiB in
# all; one of them left behind brings in 64 KiB of the rest around it.
NATIVE_CONSTANTS = ["*(.rodata*.str*)", "*(.rodata.cst*)"]

# Output sections whose input sections are ordered, and where their hot part goes: the
# constants after the rest (before .rodata would be inside the code's segment).
ORDERED = {".text": "BEFORE .text", ".rodata": "AFTER .rodata"}


def read_map(path):
    """The input sections of the ordered output sections: sorted (start, end, out, pattern)."""
    sections = []
    out = None
    pending = None
    started = False
    head = re.compile(r"^(\.\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)")
    entry = re.compile(r"^ (\S+)?\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
    for line in open(path, errors="replace"):
        line = line.rstrip("\n")
        if not started:
            started = line.startswith("Linker script and memory map")
            continue
        if re.fullmatch(r"\.\S+", line):  # a long name, its figures on the next line
            out = line.replace(".hot_first", "")
            out = out if out in ORDERED else None
            continue
        m = head.match(line)
        if m:
            out = m.group(1).replace(".hot_first", "")  # the order of an ordered build
            out = out if out in ORDERED else None
            continue
        if out is None:
            continue
        if re.match(r"^ \S+$", line):
            pending = line.strip()
            continue
        m = entry.match(line)
        if not m:
            pending = None
            continue
        name = m.group(1) or pending
        pending = None
        start, size, origin = int(m.group(2), 16), int(m.group(3), 16), m.group(4).strip()
        if not name or size == 0 or name.startswith("*"):
            continue
        pattern = section_pattern(name, origin)
        if pattern:
            sections.append((start, start + size, out, pattern))
    sections.sort()
    return sections


def note_forms(path):
    text = open(path, errors="replace").read()
    for archive, member in re.findall(
            r"/(libc\.a)\(([a-z0-9_]+-(?:sse|ssse|avx|evex|erms)[a-z0-9_-]*\.o)\)", text):
        FORMS.add(member.split("-")[0])
        if (archive, member) not in FORM_MEMBERS:
            FORM_MEMBERS.append((archive, member))


# The C library's functions that come in several forms (NAME-avx2.o, NAME-evex.o, ...):
# their names, every form in the map, and the ones the runs used.
FORMS = set()
FORM_MEMBERS = []
USED_FORMS = set()
# The groups of forms, in the order they are placed: a processor uses the forms of one
# group for nearly every function, so they lie together.
FORM_GROUPS = ["avx512", "evex", "avx2", "avx", "sse4", "ssse3", "sse2", ""]


def forms_tail():
    """The patterns of the forms of the used functions, grouped by their feature."""
    patterns = []
    for group in FORM_GROUPS:
        for archive, member in FORM_MEMBERS:
            stem, features = member[:-2].split("-", 1)
            kind = next(g for g in FORM_GROUPS if g in features)
            if kind == group and (archive, stem) in USED_FORMS and "rtm" not in features:
                patterns.append("*%s:%s(.text .text.*)" % (archive, member))
    for archive, member in FORM_MEMBERS:
        stem, features = member[:-2].split("-", 1)
        if (archive, stem) in USED_FORMS and "rtm" in features:
            patterns.append("*%s:%s(.text .text.*)" % (archive, member))
    return patterns


def section_pattern(name, origin):
    """The linker-script pattern naming one input section, or None where none can."""
    if not re.fullmatch(r"[A-Za-z0-9_.$]+", name):
        return None
    member = re.fullmatch(r".*/([^/()]+\.a)\(([^()]+)\)", origin)
    if member:
        archive, name_o = member.groups()
        form = re.fullmatch(r"([a-z0-9_]+)-[a-z0-9_-]+\.o", name_o)
        if form and form.group(1) in FORMS and name.startswith(".text"):
            # The C library picks one of a string function's forms by the processor it
            # runs on, and valgrind's is not the machine's: the forms of the functions used
            # follow the rest, grouped by the processor features they need (forms_tail).
            USED_FORMS.add((archive, form.group(1)))
            return None
        if re.fullmatch(r"\.rodata.*\.str[0-9.]*", name):
            # Equal strings are merged, and the one kept may be another function's.
            return "*%s:%s(.rodata*.str*)" % (archive, name_o)
        return "*%s:%s(%s)" % (archive, name_o, name)
    if origin.endswith(".ltrans.o") or "/tmp/" in origin:
        # The optimiser's own files have fresh names at every link: only a section whose
        # name is the function's or the constant's own is named.
        if name.startswith((".rodata.str", ".rodata.cst")) or len(name.split(".")) < 3:
            return "*.ltrans.o(%s)" % name  # merged strings, or no name of its own: all
        return "*(%s)" % name
    plain = re.fullmatch(r".*/([^/()]+\.o)", origin)
    if plain:
        return "*%s(%s)" % (plain.group(1), name)
    return None


def entry_point(program):
    head = subprocess.run(["readelf", "-h", program], capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", head).group(1), 16)


def traced_run(program, words, cwd, steps, sections, order, seen):
    """Runs PROGRAM under lackey on a pseudo-terminal; appends first-touched sections."""
    starts = [s[0] for s in sections]
    fifo_dir = "/tmp/hot_order.%d" % os.getpid()
    os.makedirs(fifo_dir, exist_ok=True)
    fifo = os.path.join(fifo_dir, "trace")
    if os.path.exists(fifo):
        os.unlink(fifo)
    os.mkfifo(fifo)
    entry = entry_point(program)
    done = set()

    def reader():
        base = None
        with open(fifo, "rb", buffering=1 << 20) as trace:
            for line in trace:
                if line[:1] == b"=":
                    continue
                kind = line[:2]
                if kind != b"I " and kind != b" L":
                    continue
                address = int(line[3:line.index(b",")], 16)
                if base is None:
                    if kind != b"I ":
                        continue
                    base = address - entry
                offset = address - base
                if offset in done:
                    continue
                done.add(offset)
                k = bisect.bisect_right(starts, offset) - 1
                if k >= 0 and offset < sections[k][1] and k not in seen:
                    seen.add(k)
                    order.append(k)

    thread = threading.Thread(target=reader)
    thread.start()
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": os.environ.get("HOME", "/"),
           "TERM": "xterm-256color", "LANG": "C.UTF-8"}
    command = ["valgrind", "--tool=lackey", "--trace-mem=yes", "--log-file=" + fifo, program] + words
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(os.path.join(ROOT, cwd))
        os.execvpe(command[0], command, env)
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    screen = b""

    def pump(seconds, text=None):
        nonlocal screen
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    screen += os.read(master, 65536)
                except OSError:
                    return False
            if text is not None and text.encode() in screen:
                return True
        return text is None

    for kind, value in steps:
        if kind == "see":
            if not pump(120, value):
                print("hot_order.py: %s never showed %r" % (program, value), file=sys.stderr)
                break
        elif kind == "wait":
            pump(value)
        else:
            os.write(master, value)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    pump(2.0)
    os.waitpid(pid, 0)
    os.close(master)
    thread.join()
    os.unlink(fifo)
    os.rmdir(fifo_dir)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("program", choices=sorted(RUNS))
    ap.add_argument("--build", default=os.path.join(ROOT, "build-release"))
    ap.add_argument("--out")
    o = ap.parse_args()
    # The runs start in folders of their own: the program by its full path.
    binary = os.path.join(os.path.abspath(o.build), "programs", o.program, o.program)
    link_map = binary + ".map"
    out = o.out or os.path.join(ROOT, "cmake", "hot_order", o.program + ".ld")
    note_forms(link_map)
    sections = read_map(link_map)
    order, seen = [], set()
    for words, cwd, steps in RUNS[o.program]:
        traced_run(binary, words, cwd, steps, sections, order, seen)
    lines = ["/* The hot-first order of %s's code and constants, as its runs first touched"
             % o.program,
             "   them: written by tools/hot_order.py, which says how to make it again. */",
             ]
    total = {}
    for out_name, before in ORDERED.items():
        chosen = [sections[k] for k in order if sections[k][2] == out_name]
        total[out_name] = sum(s[1] - s[0] for s in chosen)
        lines.append("SECTIONS\n{\n  %s.hot_first : {" % out_name)
        names = []
        for s in chosen:
            if s[3] not in names:
                names.append(s[3])
        if out_name == ".text":
            names += [n for n in NATIVE_ONLY + forms_tail() if n not in names]
        else:
            names += [n for n in NATIVE_CONSTANTS if n not in names]
        lines.extend("    %s" % n for n in names)
        lines.append("  }\n}\nINSERT %s;" % before)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("hot_order.py: %s: %s" % (out, ", ".join(
        "%s %d KiB" % (k, v // 1024) for k, v in total.items())), file=sys.stderr)


if __name__ == "__main__":
    main()
