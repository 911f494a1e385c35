"""What the parts of the real-editor test share beyond the suites' common
module: the processes that a case started, found by a mark in their
environment, and whether they are busy."""

import os
import signal
import time

from python_suite import Failure

MARK = "ZURAZE_REAL_EDITOR_MARK"


def marked_processes(mark):
    """pid -> command line of every process whose environment holds
    MARK=mark: every process a case started, and every process those started
    in turn (services the case's session bus started included)."""
    wanted = f"{MARK}={mark}".encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")[:-1]
            with open(f"/proc/{entry}/stat", "rb") as f:
                if f.read().rsplit(b")", 1)[1].split()[0] == b"Z":
                    continue
        except (OSError, IndexError):
            continue
        found[int(entry)] = b" ".join(argv).decode(errors="replace")
    return found


def end_marked_processes(mark, seconds=10):
    """Ends every process marked with mark, by its pid: SIGTERM first, then
    SIGKILL to what is left after a while. Gives the command lines of those
    that had to be ended. (Those that ended are zombies until reaped, and
    no longer count: reaping any child here could take the exit status of
    another case's host, running side by side.)"""
    ended = {}
    deadline = time.monotonic() + seconds
    term_until = time.monotonic() + seconds / 2
    while True:
        left = marked_processes(mark)
        if not left:
            return sorted(ended.values())
        if time.monotonic() > deadline:
            raise Failure(f"processes still alive after SIGKILL: {left}")
        sig = signal.SIGTERM if time.monotonic() < term_until else signal.SIGKILL
        for pid, argv in left.items():
            if pid not in ended or sig == signal.SIGKILL:
                ended[pid] = argv
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
        time.sleep(0.1)


def busy(pids):
    """The processor time that the processes among pids have used, in clock
    ticks, and whether one of them is running, waiting to run, or waiting
    for the disk (on a loaded machine, a program that is still loading)."""
    ticks, running = 0, False
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
        except (OSError, IndexError):
            continue
        running = running or fields[0] in (b"R", b"D")
        ticks += int(fields[11]) + int(fields[12])  # utime, stime
    return ticks, running
