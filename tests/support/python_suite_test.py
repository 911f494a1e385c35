#!/usr/bin/env python3
"""Tests of python_suite, what the Python suites share: a program under a time
limit is ended with all that it started, failures say what failed, a wait
stops when the process it waits on is gone, and frames are read back as
written, or the damage is named."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import python_suite
from python_suite import Failure, frame, frames_in, output, run, wait_for

# Generous: the machine is shared, and nothing here should take a second.
SLOW = 60


def alive(pid):
    """Whether pid runs; a zombie left to an init that does not reap has
    ended too."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            return f.read().rsplit(b")", 1)[1].split()[0] != b"Z"
    except OSError:
        return False


class RunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="python-suite-test-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.dir])

    def test_time_limit_ends_the_whole_group(self):
        # The shell and what it starts ignore SIGTERM, so only the SIGKILL
        # that follows ends them; the child would outlive a kill of the shell
        # alone.
        pids = os.path.join(self.dir, "pids")
        script = f'trap "" TERM; sleep {SLOW * 10} & echo $$ $! > {pids}; wait'
        saved, python_suite.STOP_SECONDS = python_suite.STOP_SECONDS, 1
        self.addCleanup(setattr, python_suite, "STOP_SECONDS", saved)
        with self.assertRaisesRegex(Failure, "did not finish within 5 s"):
            run(["sh", "-c", script], seconds=5)
        with open(pids) as f:
            started = [int(pid) for pid in f.read().split()]
        self.assertEqual(len(started), 2)
        wait_for("end of every process the shell started", SLOW, lambda: not any(alive(pid) for pid in started))

    def test_status_and_output(self):
        cases = [
            # the shell's script, check, what the failure says (a pattern), or the status
            ("exit 0", True, None, 0),
            ("echo bad >&2; exit 3", False, None, 3),
            ("exit 3", True, r"^sh -c exit 3 failed with status 3$", None),
            ("echo why >&2; exit 4", True, r"^sh -c echo why >&2; exit 4 failed with status 4: why$", None),
        ]
        for script, check, failure, status in cases:
            with self.subTest(script=script, check=check):
                command = ["sh", "-c", script]
                if failure is None:
                    self.assertEqual(run(command, check=check, capture_output=True).returncode, status)
                else:
                    with self.assertRaisesRegex(Failure, failure):
                        run(command, check=check, capture_output=True, text=True)
        self.assertEqual(output(["sh", "-c", "printf 'x\\n'; echo ignored >&2"]), "x\n")
        self.assertEqual(run(["cat"], input=b"fed", capture_output=True).stdout, b"fed")
        log = os.path.join(self.dir, "log")
        run(["sh", "-c", "echo out; echo err >&2"], log=log)
        with open(log) as f:
            self.assertEqual(sorted(f.read().split()), ["err", "out"])


class WaitTest(unittest.TestCase):
    def test_gives_the_ready_value(self):
        values = iter([None, 0, "", "here"])
        self.assertEqual(wait_for("a value", SLOW, lambda: next(values), interval=0.01), "here")

    def test_fails_once_the_process_has_exited(self):
        process = subprocess.Popen(["sh", "-c", "exit 5"])
        with self.assertRaisesRegex(Failure, "^sh exited with status 5 while waiting for the answer$"):
            wait_for("the answer", SLOW, lambda: None, process=process)

    def test_fails_at_the_deadline(self):
        with self.assertRaisesRegex(Failure, "^no answer within 0.2 s$"):
            wait_for("answer", 0.2, lambda: None)


class LogTest(unittest.TestCase):
    def test_lines_logged_together_stay_together(self):
        # Two threads say their lines in turns; each block must come out
        # whole, whatever the order of the blocks.
        script = """
import sys, threading
sys.path.insert(0, sys.argv[1])
from python_suite import logged_together, say
turn = threading.Barrier(2)
def work(name):
    with logged_together():
        for i in range(20):
            say(f"{name} {i}")
            turn.wait()
threads = [threading.Thread(target=work, args=(n,)) for n in "ab"]
for t in threads: t.start()
for t in threads: t.join()
say("after")
"""
        out = output([sys.executable, "-c", script, os.path.dirname(os.path.abspath(__file__))], SLOW)
        names = [line.split("] ", 1)[1].split()[0] for line in out.splitlines()]
        self.assertIn(names, (["a"] * 20 + ["b"] * 20 + ["after"], ["b"] * 20 + ["a"] * 20 + ["after"]), out)


class FrameTest(unittest.TestCase):
    def test_round_trip(self):
        documents = [{"text": ""}, {"text": 'é "q" \\ \n\u2028 🦊 \x00'}, {"text": "x" * 70000}]
        data = b"".join(frame(d) for d in documents)
        self.assertEqual(frames_in(data), (documents, None))
        self.assertEqual(frames_in(b""), ([], None))

    def test_damage_is_named_after_the_whole_frames(self):
        whole = frame({"text": "kept"})
        cases = [
            (whole + b"\x01\x00", "2 bytes after the last frame"),
            (whole + frame({"text": "long"})[:-3], "a frame of 16 bytes cut off after 13"),
            (whole + b"\x03\x00\x00\x00{\"t", "a frame that is not JSON"),
            (whole + b"\x02\x00\x00\x00\xff\xfe", "a frame that is not JSON"),
        ]
        for data, problem in cases:
            with self.subTest(problem=problem):
                documents, found = frames_in(data)
                self.assertEqual(documents, [{"text": "kept"}])
                self.assertIn(problem, found)


if __name__ == "__main__":
    unittest.main()
