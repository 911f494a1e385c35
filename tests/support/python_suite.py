"""What the Python suites (browsers, real editors, packages) share: the run's
log, failing and skipping, running programs under a time limit and ending
them, bounded waits, native messaging frames and scratch directories.

A suite's script finds this module with one line before its imports:

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""

import contextlib
import io
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time

# The status that tells ctest a test was skipped (SKIP_RETURN_CODE).
SKIP = 77
# How long a program has to stop after SIGTERM before it gets SIGKILL.
STOP_SECONDS = 10

START = time.monotonic()
_say_lock = threading.Lock()
_kept = threading.local()


class Failure(Exception):
    """A check that failed; its text says what went wrong."""


class Skip(Exception):
    """The test cannot run here; its text says why."""


def say(line):
    """Prints a line of the run's log, with the seconds since the start.
    Threads may call it: their lines never mix. Inside logged_together(),
    keeps the line until the block ends."""
    text = f"[{time.monotonic() - START:6.1f} s] {line}"
    kept = getattr(_kept, "lines", None)
    if kept is not None:
        kept.append(text)
        return
    with _say_lock:
        print(text, flush=True)


@contextlib.contextmanager
def logged_together():
    """Keeps the lines that this thread says in the block and prints them
    together at its end, so that work running side by side in threads does
    not mix its logs."""
    _kept.lines = []
    try:
        yield
    finally:
        lines, _kept.lines = _kept.lines, None
        with _say_lock:
            print("\n".join(lines), flush=True)


def skipped(reason):
    """Says why the test is skipped; gives the status that tells ctest so."""
    print(f"SKIPPED: {reason}", flush=True)
    return SKIP


def wait_for(what, seconds, ready, interval=0.05, process=None):
    """Polls ready() every `interval` seconds until it gives a true value,
    which it returns. Fails after `seconds`, or as soon as `process` (a
    Popen, if given) has exited, since what it would bring cannot come."""
    deadline = time.monotonic() + seconds
    while True:
        value = ready()
        if value:
            return value
        if process is not None and process.poll() is not None:
            name = os.path.basename(str(process.args[0]))
            raise Failure(f"{name} exited with status {process.returncode} while waiting for {what}")
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {seconds} s")
        time.sleep(interval)


def end_process_group(process, seconds=None):
    """Ends a program started in a process group of its own, and whatever it
    started there: SIGTERM to the group, SIGKILL to what is left of it after
    `seconds` (STOP_SECONDS by default). Reaps the program; gives its
    status."""
    seconds = STOP_SECONDS if seconds is None else seconds
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            return process.wait(seconds)
        except subprocess.TimeoutExpired:
            continue
    raise Failure(f"{process.args[0]} still runs {seconds} s after SIGKILL")


def _complete(command, seconds, check, **kwargs):
    """subprocess.run, but the program runs in a process group of its own,
    which is ended whole when the time limit passes or the run is
    interrupted; a failure is a Failure."""
    if kwargs.pop("capture_output", False):
        kwargs["stdout"] = kwargs["stderr"] = subprocess.PIPE
    given = kwargs.pop("input", None)
    if given is not None:
        kwargs["stdin"] = subprocess.PIPE
    with subprocess.Popen(command, start_new_session=True, **kwargs) as process:
        try:
            out, err = process.communicate(given, timeout=seconds)
        except subprocess.TimeoutExpired:
            end_process_group(process)
            raise Failure(f"{' '.join(command)} did not finish within {seconds} s") from None
        except BaseException:
            end_process_group(process)
            raise
    if check and process.returncode != 0:
        detail = (err.decode(errors="replace") if isinstance(err, bytes) else err or "").strip()
        raise Failure(f"{' '.join(command)} failed with status {process.returncode}" + (f": {detail}" if detail else ""))
    return subprocess.CompletedProcess(command, process.returncode, out, err)


def run(command, seconds=None, check=True, log=None, **kwargs):
    """Says the command, then runs it to its end, or until `seconds` have
    passed (None: no limit), when it ends its process group and fails. Its
    output goes to the file `log` if given, else where kwargs (those of
    subprocess.run) send it. Fails on a status other than 0 when check is
    set. Gives the CompletedProcess."""
    say("$ " + " ".join(command))
    if log:
        with open(log, "wb") as out:
            return _complete(command, seconds, check, stdout=out, stderr=subprocess.STDOUT, **kwargs)
    return _complete(command, seconds, check, **kwargs)


def output(command, seconds=None, check=True, **kwargs):
    """Runs a command as run() does, without saying it, and gives its
    standard output as text; a failure's text holds its standard error."""
    return _complete(command, seconds, check, capture_output=True, text=True, **kwargs).stdout


def reap():
    """Collects every child that has ended, without waiting."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def frame(document):
    """A native messaging frame: the JSON text's length in 4 bytes of the
    machine's order, then the text."""
    body = json.dumps(document).encode()
    return struct.pack("=I", len(body)) + body


def read_frame(stream):
    """Reads one frame from a binary stream; gives its JSON document, or
    None at the end of the stream. Fails on a frame cut short or a body that
    is not JSON."""
    header = stream.read(4)
    if not header:
        return None
    if len(header) < 4:
        raise Failure(f"{len(header)} bytes after the last frame")
    (length,) = struct.unpack("=I", header)
    body = stream.read(length)
    if len(body) < length:
        raise Failure(f"a frame of {length} bytes cut off after {len(body)}")
    try:
        return json.loads(body.decode("utf-8"))
    except ValueError as error:
        raise Failure(f"a frame that is not JSON ({error}): {body[:80]!r}") from None


def frames_in(data):
    """The documents of the whole frames at the start of data (bytes), and
    what is wrong with the rest (None if nothing is left)."""
    stream = io.BytesIO(data)
    documents = []
    try:
        while (document := read_frame(stream)) is not None:
            documents.append(document)
    except Failure as error:
        return documents, str(error)
    return documents, None


def scratch_directory(prefix, parent=None):
    """A new directory for one run's files, named prefix and a random part,
    in parent (made if missing) or else in TMPDIR."""
    if parent:
        os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix, dir=parent)


def end_scratch(path, passed, keep=False, what="The scratch directory"):
    """After a passing run, removes the scratch directory unless asked to
    keep it; else says where it is kept."""
    if passed and not keep:
        shutil.rmtree(path, ignore_errors=True)
    else:
        say(f"{what} is kept in {path}")
