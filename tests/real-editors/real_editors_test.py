#!/usr/bin/env python3
"""Whole edits through the built zuraze-host with the real editors and
terminals that users have, typed into on a virtual X display as a person
would.

    real_editors_test.py --host BUILD/zuraze-host [--only NAME]... [--keep DIR]
                         [--jobs N] [--repeat N]

For each editor the test plays the browser: it sends a request naming the
editor as a user sets it in the extension (editors.py), waits until the
editor is idle, types into its window, saves (plain ASCII first, which also
shows that the editor is ready), saves again with non-ASCII characters,
quotes, a backslash and a tab, saves three times in quick succession, then
saves and quits. Every save must reach the host's standard output as a frame
holding exactly what the editor wrote, within seconds; the last frame must
be the final text; the host must exit 0 soon after the editor; standard
output must hold nothing but frames; the temporary directory must be empty
afterwards, and so must be the TMPDIR of its own that the host gave the
editor, if any.

The editors: desktop editors by their plain name, the host adding the
option that keeps each until its file is closed; terminal editors by name,
in the terminal that TERMINAL names (every terminal the host knows) or that
x-terminal-emulator leads to through a chain of links like Debian's
alternatives; terminals requested as the editor, with a terminal editor in
"args"; the desktop's default text editor, from a desktop file of the
case's own made the default with the real xdg-mime, on a PATH without the
host's default editors; and the requests users wrote before the host knew
any of this (xterm -e vim, geany -i).

The cases of an editor: "main", on a text without a final newline, which
shows what the editor does to it; "hand-off", the same with the editor (or
the terminal) already open on another file, where a plain start of it would
hand the file to that window; "plain", for editors that do so unless told
not to, started without their option: the host must send the text back
unchanged, exit 0 and say why the edit ended at once, naming the program
that returned; "at once", the same for a program that cannot be made to
wait (GNOME Console with another window open); "default", gvim found
as the first default editor, with no "editor" in the request; "default, one
open", gedit, kate or mousepad found so (alone on PATH), with one already
open. Each case has its own home, TMPDIR, XDG_RUNTIME_DIR and session bus,
and every process it started is ended by its pid when it is over. Cases run
--jobs at a time (3 by default), each worker on an Xvfb of its own. A
summary of what the host ran, how each editor saves, the files it makes
beside the file, what it does to the final newline and the median time from
the save keystroke to the frame ends the run.

Exits 0 when every case that could run passed, 77 when none could run (no
Xvfb, say), 1 on a failure. An editor or terminal that is not installed is
skipped, by name. --only runs the cases whose name ("nano in kitty (main)")
starts with NAME; --repeat runs each case that many times. --keep DIR keeps
every case's directory (its home, the host's standard error, the editors'
logs) in DIR; a failing run keeps them in any case, with a screenshot of the
display at the failure when xwd and netpbm are installed.
"""

import argparse
import os
import queue
import shutil
import sys
import threading
import time
import traceback

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from case import DEFAULT_ONE_OPEN, Case
from common import end_marked_processes
from display import screenshot, start_display
from editors import DEFAULT_EDITORS, EDITORS
from paths import CASE_PATH
from python_suite import Failure, Skip, logged_together, say, scratch_directory, skipped
from summary import print_summary

TOOLS = ("Xvfb", "openbox", "xdotool", "wmctrl", "xmodmap", "dbus-daemon")
# Cases side by side, each on a display of its own: more would starve the
# editors of the 2 cores that CI machines have. Each case waits until its
# editor is idle before it types, and after each save where the editor is
# busy saving.
JOBS = 3


def cases_of(editor):
    if editor.kinds:
        return list(editor.kinds)
    kinds = ["main"]
    if editor.open_before:
        kinds.append("hand-off")
    if editor.stay_option:
        kinds.append("plain")
    if editor.name == "gvim":
        kinds.append("default")
    if editor.stay_option and editor.request.get("editor") in DEFAULT_EDITORS:
        kinds.append(DEFAULT_ONE_OPEN)
    return kinds


def run_case(args, display, editor, kind):
    """Runs one case; gives its summary, or None when it failed."""
    case = Case(args.host, args.work, display, editor, kind)
    say(f"{case.name}: {case.dir} on {display['DISPLAY']}")
    started = time.monotonic()
    try:
        case.run()
        say(f"  passed in {time.monotonic() - started:.1f} s")
        return case.summary()
    except (Failure, Skip) as failure:
        say(f"  FAILED: {failure}")
        say(f"  the focus was on {case.focus()}")
        shot = screenshot(case.env, os.path.join(case.dir, "screen.png"))
        if shot:
            say(f"  the screen: {shot}")
        say(f"  host's standard error: {case.host.stderr()!r}" if case.host else "  (no host)")
    except Exception:
        say(traceback.format_exc())
    finally:
        try:
            case.end()
        except Failure as failure:
            say(f"  FAILED to end its processes: {failure}")
            return None
    return None


def run_all(args, cases, display_mark):
    """Runs the cases, args.jobs at a time, each worker on a display of its
    own; gives their summaries in the order of the cases and the names of
    those that failed."""
    todo = queue.Queue()
    # The slowest first (an editor that the test waits for after each save),
    # so that none of them is left to run alone at the end.
    for number, case in sorted(enumerate(cases), key=lambda item: not item[1][0].busy_while_saving):
        todo.put((number, case))
    results, failures = {}, []

    def worker(display):
        while True:
            try:
                number, (editor, kind) = todo.get_nowait()
            except queue.Empty:
                return
            with logged_together():
                summary = run_case(args, display, editor, kind)
            if summary:
                results[number] = summary
            else:
                failures.append(f"{editor.name} ({kind})")

    displays = [start_display(args.work, display_mark) for _ in range(min(args.jobs, len(cases)))]
    workers = [threading.Thread(target=worker, args=(display,)) for display in displays]
    for thread in workers:
        thread.start()
    for thread in workers:
        thread.join()
    return [results[number] for number in sorted(results)], failures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True)
    parser.add_argument("--only", action="append", help="run only the cases whose name starts with this")
    parser.add_argument("--keep", help="keep the cases' directories and logs in this directory")
    parser.add_argument("--jobs", type=int, default=JOBS, help=f"cases side by side (default {JOBS})")
    parser.add_argument("--repeat", type=int, default=1, help="run every case this many times")
    args = parser.parse_args()
    args.host = os.path.abspath(args.host)

    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if missing:
        return skipped(f"the real-editor test needs {', '.join(missing)} (scripts/install-deps installs them)")

    if args.keep:
        args.work = scratch_directory("real-editors-", args.keep)
    else:
        args.work = scratch_directory("zuraze-real-editors-")
    cases, not_installed = [], []
    for editor in EDITORS:
        kinds = [
            kind
            for kind in cases_of(editor)
            if not args.only or any(f"{editor.name} ({kind})".startswith(prefix) for prefix in args.only)
        ]
        if not kinds:
            continue
        absent = [program for program in editor.programs if not shutil.which(program, path=CASE_PATH)]
        if absent:
            say(f"SKIPPED {editor.name}: {', '.join(absent)} not installed")
            not_installed.append(editor.name)
            continue
        cases += [(editor, kind) for kind in kinds]
    cases *= args.repeat

    display_mark = f"display-{os.getpid()}-{time.monotonic_ns()}"
    results, failures = [], []
    try:
        if cases:
            results, failures = run_all(args, cases, display_mark)
    finally:
        end_marked_processes(display_mark)

    print_summary(results)
    if not_installed:
        say(f"skipped, not installed: {', '.join(not_installed)}")
    if failures:
        say(f"FAILED: {', '.join(failures)}; logs in {args.work}")
        return 1
    if not args.keep:
        shutil.rmtree(args.work, ignore_errors=True)
    if not results:
        return skipped("no editor could run")
    say(f"all {len(results)} cases passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
