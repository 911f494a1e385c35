"""One case of the real-editor test: an editor, as a user has it set up, in
a session of its own (home, TMPDIR, XDG_RUNTIME_DIR, session bus) on a
virtual display; the host started with the editor's request, the editor
typed into and saved several times, then quit; every save checked on the
host's standard output."""

import os
import re
import shutil
import statistics
import subprocess
import time

import keyboard
from activity import SETTLE_SECONDS, left_after_quit, running, wait_settled
from common import end_marked_processes
from host import HostRun
from names import NameWatch
from paths import CASE_PATH
from python_suite import Failure, say, scratch_directory, wait_for
from session import make_default_text_editor, make_session, plain_start_script, start_session_bus
from summary import command_line, other_files

DEFAULT_ONE_OPEN = "default, one open"
SAVE_SECONDS = 20  # from a save keystroke to the file holding the text
FRAME_SECONDS = 10  # from the file holding the text to its frame
EXIT_SECONDS = 20  # from the quit keystroke to the host's exit
EMPTY_SECONDS = 15  # for the editor's own files to go after it quit

# What the page holds when the edit starts: no final newline, unless the case
# says otherwise, so that what the editor does to it shows.
PAGE_TEXT = 'From the page: "quotes", a back\\slash, a\ttab, é 日本 🙂 and no final newline'


def typed_pieces(editor):
    emoji = " 🙂" if editor.emoji else ""
    return {
        # Plain ASCII first: a terminal editor that is still starting reads
        # the bytes of other characters as Meta keys (emacs -nw). Its save
        # shows the editor is ready.
        "ready": "Typed: ",
        "first": f'é 日本{emoji} "double" \'single\' back\\slash\tafter a tab\n',
        "second": "Second save\n",
        "quick": ["x", "y", "z"],
        "last": "Last words\n",
    }


class Case:
    def __init__(self, host, work, display, editor, kind):
        self.host_program = host
        self.editor = editor
        self.kind = kind  # "main", "hand-off", "plain", "at once", "default" or DEFAULT_ONE_OPEN
        self.one_open = kind in ("hand-off", "plain", "at once", DEFAULT_ONE_OPEN)
        # The edit ends at once: the program the host started hands the file
        # to the window already open.
        self.at_once = kind in ("plain", "at once")
        self.host_path = None  # the host's PATH, when not the case's
        self.name = f"{editor.name} ({kind})"
        self.mark = f"{os.getpid()}-{len(editor.name)}-{kind}-{time.monotonic_ns()}"
        self.dir = scratch_directory("case-", work)
        self.home, self.tmp, self.runtime, self.env = make_session(self.dir, display, editor, self.mark)
        # Where the plain case's script notes the file it hands over.
        self.handed_file = os.path.join(self.dir, "handed-file")
        self.page_text = PAGE_TEXT if kind == "main" else PAGE_TEXT + "\n"
        self.bus = None  # the session bus's process
        self.host = None  # the host's run, once started
        self.path = None  # the file the editor edits
        self.returns = None  # the program that returns at once, in the cases that end so
        self.typed = ""  # what was typed so far
        self.saved_states = []  # every text saved, in order
        self.save_pressed = None  # when the last save's keys were pressed
        self.names_seen = set()
        self.watch = NameWatch(self.tmp)  # the names too short-lived to be seen
        self.inodes = []
        self.save_times = []
        self.newline = None
        self.torn = []

    def tmp_names(self):
        names = set(os.listdir(self.tmp))
        self.names_seen |= names
        return names

    def temp_file(self):
        names = [
            n for n in self.tmp_names() if n.startswith("zuraze_") and os.path.isfile(os.path.join(self.tmp, n))
        ]
        return os.path.join(self.tmp, names[0]) if len(names) == 1 else None

    def handed_path(self):
        try:
            with open(self.handed_file) as f:
                return f.read()
        except OSError:
            return None

    def read_file(self):
        try:
            with open(self.path, "rb") as f:
                content = f.read()
            self.inodes.append(os.stat(self.path).st_ino)
            return content.decode("utf-8", errors="replace")
        except OSError:
            return None

    def steps(self, steps):
        for what, argument in steps:
            if what == "key":
                keyboard.key(self.env, argument)
            elif what == "type":
                keyboard.type_text(self.env, argument)
            elif what == "save" and self.editor.busy_while_saving:
                self.save_when_idle(argument)
            elif what == "save":
                self.save_pressed = time.monotonic()
                keyboard.key(self.env, argument)
            elif what == "wait-saved":
                self.wait_saved()
            else:
                raise ValueError(what)

    def save_when_idle(self, keys):
        """Saves into an editor that ignores a save while it is busy (saving,
        or keeping a draft of the text): waits until it is idle, saves, waits
        until it is idle again, and saves once more when the file does not
        hold the text, as a person who sees it still marked as changed."""
        kept = self.typed + self.page_text
        for _ in range(2):
            wait_settled(self.mark, self.bus.pid, "the editor")
            self.save_pressed = time.monotonic()
            keyboard.key(self.env, keys)
            wait_settled(self.mark, self.bus.pid, "the editor")
            if self.read_file() in (kept, kept + "\n"):
                return
            say("  the file does not hold the text after the save: saving again")

    def type_piece(self, text):
        """Types text; a tab and a line break go as the keys a person
        presses (xdotool would type a line break as Linefeed, Ctrl+J)."""
        for i, line in enumerate(text.split("\n")):
            if i:
                keyboard.key(self.env, "Return")
            for j, part in enumerate(line.split("\t")):
                if j:
                    self.steps(self.editor.tab)
                keyboard.type_text(self.env, part)
        self.typed += text.replace("\t", self.editor.tab_inserts)

    def expected(self):
        return self.typed + self.page_text + ("\n" if self.newline == "adds" else "")

    def learn_from_first_save(self, content):
        """What the first save tells: what the editor does to the final
        newline, and whether it dropped the very first keystrokes, as
        alacritty does now and then on a loaded machine however long it has
        been idle. A person sees the missing letters and goes on, so the
        text then counts as typed without them; every later keystroke must
        arrive."""
        for newline, ending in (("keeps", ""), ("adds", "\n")):
            rest = self.page_text + ending
            if not content.endswith(rest):
                continue
            typed = content[: len(content) - len(rest)]
            if typed == self.typed or (typed and self.typed.endswith(typed)):
                if typed != self.typed:
                    say(f"  the editor dropped the first keystrokes: {self.typed[: -len(typed)]!r}")
                    self.typed = typed
                self.newline = newline
                return

    def wait_saved(self):
        """Waits until the file holds what was typed."""

        def saved():
            self.tmp_names()
            content = self.read_file()
            if self.newline is None and content is not None:
                self.learn_from_first_save(content)
            return content is not None and content == self.expected()

        try:
            wait_for("save", SAVE_SECONDS, saved)
        except Failure:
            raise Failure(f"the file never held {self.expected()!r}; it holds {self.read_file()!r}") from None
        if self.saved_states[-1:] != [self.expected()]:
            self.saved_states.append(self.expected())

    def wait_frame(self, text, since):
        """Waits for a frame holding text that arrived after since; gives
        its arrival."""

        def arrived():
            for when, frame in self.host.frame_list():
                if when >= since and frame == text:
                    return when
            return None

        try:
            return wait_for("frame", FRAME_SECONDS, arrived)
        except Failure:
            frames = [frame for _, frame in self.host.frame_list()]
            raise Failure(f"no frame of {text!r} within {FRAME_SECONDS} s; frames: {frames}") from None

    def save(self, timed=True):
        self.steps(self.editor.save)
        pressed = self.save_pressed
        self.wait_saved()
        arrival = self.wait_frame(self.saved_states[-1], pressed)
        if timed:
            self.save_times.append(arrival - pressed)

    def open_before(self):
        """Opens the editor on another file, as a person has it open
        already; gives its window."""
        other = os.path.join(self.home, "other.txt")
        with open(other, "w") as f:
            f.write("Another file, open before the edit\n")
        subprocess.Popen(
            list(self.editor.open_before) + [other],
            env=self.env,
            cwd=self.home,
            stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.dir, "open-before.log"), "w"),
        )
        window = keyboard.find_window(self.env, self.editor.window_class, self.editor.open_title)
        wait_settled(self.mark, self.bus.pid, "the window already open")
        say(f"  {' '.join(self.editor.open_before)} already open on other.txt")
        return window

    def request(self):
        request = {"text": self.page_text, "ext": "txt", **self.editor.request}
        if self.kind.startswith("default"):
            request.pop("editor", None)
            request.pop("args", None)
        if self.kind == "plain":
            # Started as the user would name it, but through a script of
            # another name, where the host would add the option by the
            # editor's name.
            bin_dir = os.path.join(self.home, "bin")
            program = shutil.which(request["editor"], path=CASE_PATH)
            name = "plain-" + self.editor.programs[0]
            request["editor"] = plain_start_script(bin_dir, name, program, self.handed_file)
        self.returns = os.path.basename(request["editor"]) if self.kind == "plain" else self.editor.programs[-1]
        return request

    def start_host(self):
        env = dict(self.env, PATH=self.host_path) if self.host_path else self.env
        self.host = HostRun(self.host_program, self.request(), env, os.path.join(self.dir, "host-stderr"))
        if self.kind == "plain":
            self.path = wait_for("file handed to the editor", 20, self.handed_path)
        elif self.kind == "at once":
            self.path = wait_for("the host's command on the file", 20, lambda: (self.host.editor_argv or [None])[-1])
        else:

            def temp_file():
                path = self.temp_file()
                if not path and self.host.exited():
                    raise Failure(f"the host exited before the edit began: {self.host.stderr()!r}")
                return path

            self.path = wait_for("temporary file", 20, temp_file)
        name = os.path.basename(self.path)
        return self.editor.title.replace("{file}", re.escape(name))

    def run(self):
        self.bus = start_session_bus(self.dir, self.runtime, self.env)
        if self.kind == DEFAULT_ONE_OPEN:
            # The editor's directory is the host's whole PATH, so that it is
            # the first of the default editors found.
            bin_dir = os.path.join(self.home, "bin")
            os.makedirs(bin_dir)
            program = self.editor.programs[0]
            os.symlink(shutil.which(program, path=CASE_PATH), os.path.join(bin_dir, program))
            self.host_path = bin_dir
        elif self.editor.path:
            self.host_path = self.editor.path(self.dir)
            say(f"  PATH {self.editor.path.description}")
        if self.editor.desktop_entry:
            make_default_text_editor(self.env, self.host_path or CASE_PATH, *self.editor.desktop_entry)
        other_windows = ()
        if self.one_open:
            other_windows = (self.open_before(),)
        title = self.start_host()
        if self.at_once:
            self.run_handed_off(other_windows[0], title)
        else:
            self.run_edit(other_windows, title)
        self.wait_for_editor_gone()
        wait_for_empty = lambda: not self.tmp_names()
        try:
            wait_for("empty temporary directory", EMPTY_SECONDS, wait_for_empty, 0.2)
        except Failure:
            raise Failure(f"left in the temporary directory: {sorted(self.tmp_names())}") from None
        editor_tmp = self.host.editor_tmpdir
        if editor_tmp and editor_tmp != self.tmp and os.path.lexists(editor_tmp):
            raise Failure(f"the editor's own TMPDIR is left: {editor_tmp}")

    def run_handed_off(self, other_window, title):
        """The editor, without its option to stay, or a program that cannot
        be made to wait, hands the file to the window already open and
        exits: the host sends the text back as it was, says why the edit
        ended at once, naming that program, and exits 0."""
        status = self.host.finish(EXIT_SECONDS)
        seconds = time.monotonic() - self.host.started
        say(f"  host exited {seconds:.2f} s after its start")
        if self.host.garbage:
            raise Failure(f"the host's standard output held {self.host.garbage}")
        frames = [frame for _, frame in self.host.frame_list()]
        stderr = self.host.stderr()
        if status != 0 or frames != [self.page_text]:
            raise Failure(f"status {status}, frames {frames}; standard error {stderr!r}")
        message = re.fullmatch(
            r"The editor (.+) exited (\d+) ms after it started without changing the file; it may have handed "
            r"the file to a window that was already open \(see zuraze-host\(1\)\)\n" + re.escape(self.editor.at_once),
            stderr,
        )
        # The host says so when the program returned within a second of its
        # start; an editor that starts slowly on a loaded machine may take
        # longer to hand the file over, and then the host says nothing.
        if not stderr and seconds >= 1:
            say(f"  the host said nothing: {self.returns} returned after a second or more")
        elif not message or int(message.group(2)) >= 1000 or os.path.basename(message.group(1)) != self.returns:
            raise Failure(f"the host did not say that {self.returns} exited at once: {stderr!r}")
        else:
            say(f"  the host said: {stderr.strip()!r}")
        # The file went to the window already open, or to one that the
        # editor left running on its own (nvim-qt, a terminal's server):
        # quit that one too, or it keeps its files beside the file.
        exclude = (other_window,) if not title else ()
        handed = keyboard.find_window(self.env, self.editor.window_class, title, exclude)
        if handed != other_window:
            keyboard.activate(self.env, handed)
            wait_settled(self.mark, self.bus.pid, "the window that took the file")
            self.steps(self.editor.quit_open)
        keyboard.activate(self.env, other_window)
        self.steps(self.editor.quit_open)

    def run_edit(self, other_windows, title):
        exclude = () if self.editor.same_window else other_windows
        window = keyboard.find_window(self.env, self.editor.window_class, title, exclude)
        keyboard.activate(self.env, window)
        program = self.editor.runs or os.path.basename(self.editor.request["editor"])
        wait_for(f"{program} on the file, taking keys", SETTLE_SECONDS, lambda: running(self.mark, program, self.path))
        settled = wait_settled(self.mark, self.bus.pid, "the editor")
        say(f"  window {window}: {keyboard.window_title(self.env, window)!r}, idle after {settled:.1f} s")
        self.steps(self.editor.begin)
        pieces = typed_pieces(self.editor)

        self.type_piece(pieces["ready"])
        self.save()
        self.type_piece(pieces["first"])
        self.save()
        self.type_piece(pieces["second"])
        self.save()
        for letter in pieces["quick"]:
            self.type_piece(letter)
            self.steps(self.editor.save)
            if self.newline is not None:
                self.saved_states.append(self.expected())
        self.wait_saved()
        self.wait_frame(self.saved_states[-1], self.save_pressed)
        self.type_piece(pieces["last"])
        if self.host.exited():
            raise Failure(f"the host exited before the editor quit: {self.host.stderr()!r}")
        if self.one_open and self.editor.save_and_close:
            self.steps(self.editor.save_and_close)
        else:
            self.steps(self.editor.save_and_quit)
        quit_pressed = time.monotonic()
        status = self.host.finish(EXIT_SECONDS)
        exit_seconds = time.monotonic() - quit_pressed
        self.check_output(status)
        say(f"  host exited 0 {exit_seconds:.2f} s after the quit keystroke, {len(self.host.frames)} frames")

        if other_windows:
            keyboard.activate(self.env, other_windows[0])
            self.steps(self.editor.quit_open)

    def check_output(self, status):
        if self.host.garbage:
            raise Failure(f"the host's standard output held {self.host.garbage}")
        stderr = self.host.stderr()
        if status != 0:
            raise Failure(f"the host exited with status {status}; its standard error: {stderr!r}")
        frames = [frame for _, frame in self.host.frame_list()]
        if not frames or frames[-1] != self.expected():
            raise Failure(f"the last frame is not the final text {self.expected()!r}: {frames[-1:]}")
        # Every frame is a text the editor saved, in the order it saved them.
        # A save in place truncates the file before it writes it; a frame
        # read in between holds the start of the next text (an editor that
        # stalls between the two, on a loaded machine). The frame of the
        # whole text follows; such torn frames are counted and shown.
        states = [self.page_text] + self.saved_states + [self.expected()]
        position = 0
        for frame in frames:
            following = states[position + 1] if position + 1 < len(states) else ""
            if frame not in (states[position], following) and following.startswith(frame):
                self.torn.append(frame)
                continue
            while position < len(states) and states[position] != frame:
                position += 1
            if position == len(states):
                raise Failure(f"a frame holds a text the editor never saved, or out of order: {frame!r}")
        if self.torn:
            say(f"  {len(self.torn)} frame(s) read during a save: {[t[:40] for t in self.torn]}")
        if stderr:
            say(f"  host's standard error: {stderr!r}")

    def wait_for_editor_gone(self):
        """Waits for the processes of the edit to end by themselves; the
        session bus and what it started stay until the case is over. (The
        window that took the file in the plain case may ask about the file
        that the host removed, so it gets less time.)"""
        seconds = EMPTY_SECONDS if not self.at_once else 5

        def gone():
            left = left_after_quit(self.mark, self.bus.pid)
            return not left

        try:
            wait_for("end of the editor's processes", seconds, gone, 0.2)
        except Failure:
            say(f"  still running after the quit: {left_after_quit(self.mark, self.bus.pid)}")

    def summary(self):
        if self.at_once:
            return {"case": self.name, "ran": "-", "saves": "-", "others": "-", "newline": "-", "torn": 0,
                    "median": None}
        in_place = len(set(self.inodes)) == 1
        return {
            "case": self.name,
            "ran": command_line(self.host.editor_argv, self.path, self.host.editor_tmpdir, self.tmp),
            "saves": "in place" if in_place else "replaces the file",
            "others": other_files(self.names_seen | self.watch.names(), os.path.basename(self.path)),
            "newline": self.newline if not self.page_text.endswith("\n") else "(had one)",
            "torn": len(self.torn),
            "median": statistics.median(self.save_times) if self.save_times else None,
        }

    def focus(self):
        """The window that has the focus, for a failure's report."""
        window = keyboard.active_window(self.env)
        return f"window {window} ({keyboard.window_title(self.env, window)!r})" if window else "no window"

    def end(self):
        self.watch.close()
        ended = end_marked_processes(self.mark)
        if ended:
            say(f"  ended: {'; '.join(p[:80] for p in ended)}")
