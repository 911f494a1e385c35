"""Plays the browser against the built host: one request frame on its
standard input, every response frame on its standard output read as it
arrives, with the time it arrived."""

import json
import os
import subprocess
import threading
import time

from python_suite import Failure, frame, read_frame

EDITOR_START_SECONDS = 20


def read_nul_separated(path):
    with open(path, "rb") as f:
        return [v.decode(errors="replace") for v in f.read().split(b"\0")[:-1]]


class HostRun:
    def __init__(self, host, request, env, stderr_path):
        self.stderr_path = stderr_path
        self.process = subprocess.Popen(
            [host],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=open(stderr_path, "wb"),
            env=env,
        )
        self.started = time.monotonic()
        self.frames = []  # (arrival on the monotonic clock, text)
        self.garbage = None  # what on standard output was not a response frame
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.editor_argv = None  # the command line of the program the host started
        self.editor_tmpdir = None  # and its TMPDIR
        threading.Thread(target=self._note_editor, daemon=True).start()
        self.process.stdin.write(frame(request))
        self.process.stdin.close()

    def _read(self):
        out = self.process.stdout
        while True:
            try:
                document = read_frame(out)
            except Failure as error:
                self.garbage = str(error)
                return
            arrived = time.monotonic()
            if document is None:
                return
            if not isinstance(document, dict) or list(document) != ["text"] or not isinstance(document["text"], str):
                self.garbage = f"a frame that is not a response: {json.dumps(document)[:80]}"
                return
            with self.lock:
                self.frames.append((arrived, document["text"]))

    def _note_editor(self):
        """Notes the program that the host starts on the file, as the host
        started it, before a script there runs another: its command line
        and its TMPDIR."""
        pid = self.process.pid
        deadline = time.monotonic() + EDITOR_START_SECONDS
        own = None
        while time.monotonic() < deadline:
            try:
                if own is None:
                    own = read_nul_separated(f"/proc/{pid}/cmdline")
                with open(f"/proc/{pid}/task/{pid}/children") as f:
                    children = f.read().split()
            except OSError:
                return
            for child in children:
                try:
                    argv = read_nul_separated(f"/proc/{child}/cmdline")
                    environ = read_nul_separated(f"/proc/{child}/environ")
                except OSError:
                    continue
                # The editor, not what the host asks on the way (xdg-mime):
                # the file is its last word.
                if argv and argv != own and os.path.basename(argv[-1]).startswith("zuraze_"):
                    self.editor_tmpdir = next((v[7:] for v in environ if v.startswith("TMPDIR=")), None)
                    self.editor_argv = argv
                    return
            # Often: a wrapper script soon runs the program it wraps.
            time.sleep(0.001 if time.monotonic() < deadline - EDITOR_START_SECONDS + 2 else 0.01)

    def frame_list(self):
        with self.lock:
            return list(self.frames)

    def exited(self):
        return self.process.poll() is not None

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def finish(self, seconds):
        """Waits for the host's exit and the end of its output; gives the
        exit status."""
        try:
            status = self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the host did not exit within {seconds} s")
        self.reader.join(seconds)
        if self.reader.is_alive():
            raise Failure("the host's standard output stayed open after it exited")
        return status
