"""What a case's processes are doing: whether the editor runs on the file,
whether they are idle, which are left after the editor quit."""

import os
import termios
import time

from common import busy, marked_processes
from python_suite import say

SETTLE_SECONDS = 30  # for the editor to be idle, waiting for keys
SETTLE_WINDOW = 0.5  # idle for this long
SETTLE_TICKS = 3  # using at most this much processor time meanwhile (clock ticks)


def running(mark, program, path):
    """Whether program runs on the file path, among the processes marked
    with mark, and takes keys: in a terminal, once it has turned off the
    terminal's line editing. (A terminal editor throws away what was typed
    before: nano.)"""
    for pid, argv in marked_processes(mark).items():
        words = argv.split(" ")
        if os.path.basename(words[0]) == program and path in words:
            return takes_keys(pid)
    return False


def takes_keys(pid):
    try:
        terminal = os.readlink(f"/proc/{pid}/fd/0")
    except OSError:
        return False
    if not terminal.startswith("/dev/pts/"):
        return True
    try:
        fd = os.open(terminal, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        return not termios.tcgetattr(fd)[3] & termios.ICANON
    except termios.error:
        return False
    finally:
        os.close(fd)


def wait_settled(mark, bus_pid, what):
    """Waits until the processes marked with mark, but the session bus, are
    idle, as a person waits for a window to be ready before typing: an
    editor inserts keys before it has loaded the file (gnome-text-editor),
    or drops them while it saves (gedit), and an editor that has not yet
    taken its name on the session bus cannot take a file from another start
    of it. Gives the seconds it waited. Only notes it when they never are
    idle: what follows fails if that matters."""
    started = time.monotonic()
    deadline = started + SETTLE_SECONDS
    last = None
    while time.monotonic() < deadline:
        ticks, runs = busy([pid for pid in marked_processes(mark) if pid != bus_pid])
        now = time.monotonic()
        if last and not runs and ticks - last[0] <= SETTLE_TICKS and now - last[1] >= SETTLE_WINDOW:
            return now - started
        if runs or not last or ticks - last[0] > SETTLE_TICKS:
            last = (ticks, now)
        time.sleep(0.1)
    say(f"  {what} still busy after {SETTLE_SECONDS} s; going on")
    return SETTLE_SECONDS


def left_after_quit(mark, bus_pid):
    """The processes marked with mark but the session bus and the services
    that the bus started (gedit's, dconf), which live as long as the bus."""
    return {
        pid: argv for pid, argv in marked_processes(mark).items() if pid != bus_pid and not started_by_bus(pid)
    }


def started_by_bus(pid):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            return any(v.startswith(b"DBUS_STARTER_BUS_TYPE=") for v in f.read().split(b"\0"))
    except OSError:
        return False
