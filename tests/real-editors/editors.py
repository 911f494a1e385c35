"""The editors, each as a user configures it in the extension and as a
person drives it: the request's "editor" and "args", the environment and
desktop the user has, its window, and the keystrokes that start typing, save
and quit.

Steps are (what, argument): ("key", KEYS) presses keys, ("type", TEXT) types
text, ("save", KEYS) presses the keys that save, and marks the moment the
host's frame is timed from, ("wait-saved", "") waits until the file holds
what was typed."""

from dataclasses import dataclass, field

import paths


@dataclass
class Editor:
    name: str
    programs: tuple  # what must be installed, for the case to run
    request: dict  # the request's "editor" and "args"
    window_class: str
    title: str  # regular expression; {file} stands for the file's name
    # The program that takes the keys, when it is not the request's editor
    # (a terminal editor in the terminal): typing waits until it runs.
    runs: str = ""
    begin: list = field(default_factory=list)
    tab: list = field(default_factory=lambda: [("key", "Tab")])
    save: list = field(default_factory=lambda: [("save", "ctrl+s")])
    # The last save and the quit: what a person does when done.
    save_and_quit: list = field(default_factory=lambda: [("save", "ctrl+s"), ("wait-saved", ""), ("key", "ctrl+q")])
    emoji: bool = True  # Qt drops synthetic keystrokes beyond U+FFFF
    tab_inserts: str = "\t"  # what the Tab key puts in the text
    # How a person has the same editor open already: its command on another
    # file (a terminal editor in a terminal of its own), the title of that
    # window, and how to quit it.
    open_before: tuple = ()
    open_title: str = r"other\.txt"
    quit_open: list = field(default_factory=lambda: [("key", "ctrl+q")])
    # The last save and the quit when the file is in the window already open
    # (empty: as save_and_quit).
    save_and_close: list = field(default_factory=list)
    # The option without which the editor hands the file to a window already
    # open and exits; the "plain" case starts it without, under another name
    # where the host would add the option by the editor's name.
    stay_option: str = ""
    # True when the host's file opens in the window already open.
    same_window: bool = False
    # The user's environment beside the case's own (TERMINAL), files in the
    # case's home (path under the home: text), and a maker of the host's
    # PATH (paths.py) when it is not the machine's.
    env: dict = field(default_factory=dict)
    home_files: dict = field(default_factory=dict)
    path: object = None
    # The desktop's default text editor: where the case puts a copy of an
    # installed desktop file, under XDG_DATA_HOME/applications, and that
    # file; the case makes the copy the default for text/plain with
    # xdg-mime.
    desktop_entry: tuple = ()
    # What the host says more when the edit ends at once because the
    # program cannot be made to wait (the "at once" case).
    at_once: str = ""
    # True when the editor drops the keys typed while it saves, and
    # ignores another save or a quit meanwhile (gedit and pluma make the
    # text read-only then): after each save, the test waits until it is
    # idle, as a person who sees it busy would.
    busy_while_saving: bool = False
    # The cases to run; empty: those that the fields above call for.
    kinds: tuple = ()


VIM_SAVE = [("key", "Escape"), ("type", ":w"), ("save", "Return"), ("key", "g"), ("key", "i")]
VIM_QUIT = [("key", "Escape"), ("type", ":wq"), ("save", "Return")]
VIM_KEYS = {
    "begin": [("key", "i")],
    "save": VIM_SAVE,
    "save_and_quit": VIM_QUIT,
    "quit_open": [("key", "Escape"), ("type", ":q"), ("key", "Return")],
}
NANO_KEYS = {
    "save": [("save", "ctrl+s")],
    "save_and_quit": [("key", "ctrl+x"), ("key", "y"), ("save", "Return")],
    "quit_open": [("key", "ctrl+x")],
}
EMACS_KEYS = {
    "tab": [("key", "ctrl+q"), ("key", "Tab")],
    "save": [("key", "ctrl+x"), ("save", "ctrl+s")],
    "save_and_quit": [("key", "ctrl+x"), ("key", "ctrl+c"), ("save", "y")],
    "quit_open": [("key", "ctrl+x"), ("key", "ctrl+c")],
}
# micro's own keys are the defaults: Ctrl+S saves, Ctrl+Q quits.
MICRO_KEYS = {}
# nvim sets the window's title to the file's name only when told to.
NVIM_TITLE = {".config/nvim/init.vim": "set title\n"}


@dataclass
class Terminal:
    program: str  # as TERMINAL names it
    window_class: str
    # How a person opens one to run a command, when a second start of the
    # terminal then hands its command to that window and returns: the
    # command before the program it runs. Empty when every start of it
    # runs its own window until its command ends.
    hands_off: tuple = ()
    home_files: dict = field(default_factory=dict)


# Every terminal the host knows, each with its hand-off where it has one.
TERMINALS = [
    Terminal("gnome-terminal", "Gnome-terminal", ("gnome-terminal", "--")),
    # Konsole hands off only when "Run all Konsole windows in a single
    # process" is on.
    Terminal(
        "konsole",
        "konsole",
        ("konsole", "-e"),
        {".config/konsolerc": "[KonsoleWindow]\nUseSingleInstance=true\n"},
    ),
    Terminal("xfce4-terminal", "Xfce4-terminal", ("xfce4-terminal", "-x")),
    Terminal("mate-terminal", "Mate-terminal", ("mate-terminal", "-x")),
    Terminal("qterminal", "qterminal"),
    Terminal("lxterminal", "Lxterminal", ("lxterminal", "-e")),
    Terminal("kitty", "kitty"),
    Terminal("alacritty", "Alacritty"),
    Terminal("terminator", "Terminator", ("terminator", "-x")),
    Terminal("urxvt", "URxvt"),
    Terminal("st", "st-256color"),
    Terminal("xterm", "XTerm"),
]
# GNOME Console waits only while no other window of it is open: the host
# cannot make it wait, and takes it last.
KGX = Terminal("kgx", "kgx", ("kgx", "--"))
TERMINAL_BY_NAME = {terminal.program: terminal for terminal in TERMINALS + [KGX]}


def by_name(name, terminal_name, request, keys, **fields):
    """A terminal editor requested by its name, in the terminal that
    TERMINAL names; the terminal already open when it could take the edit
    from the host."""
    terminal = TERMINAL_BY_NAME[terminal_name]
    fields.setdefault("kinds", ("hand-off",) if terminal.hands_off else ("main",))
    return Editor(
        f"{name} in {terminal.program}",
        (request["editor"], terminal.program),
        request,
        terminal.window_class,
        "",
        open_before=terminal.hands_off + (request["editor"],) + tuple(request.get("args", ())),
        open_title="",
        env={"TERMINAL": terminal.program},
        home_files=dict(terminal.home_files),
        **keys,
        **fields,
    )


def through_x_terminal_emulator(target, terminal_name):
    """nano by name with TERMINAL unset, where x-terminal-emulator is the
    alternative target, which runs the terminal terminal_name; that
    terminal already open when it could take the edit from the host."""
    terminal = TERMINAL_BY_NAME[terminal_name]
    return Editor(
        f"nano through x-terminal-emulator ({target})",
        ("nano", target),
        {"editor": "nano"},
        terminal.window_class,
        "",
        open_before=terminal.hands_off + ("nano",),
        open_title="",
        home_files=dict(terminal.home_files),
        path=paths.with_alternative("x-terminal-emulator", target),
        kinds=("hand-off",) if terminal.hands_off else ("main",),
        **NANO_KEYS,
    )


def as_editor(program, window_class, args, stay_option):
    """A terminal requested as the editor itself, with a terminal editor in
    its args, the way users work around terminal editors."""
    return Editor(
        f"{program} {' '.join(args)} nano as the editor",
        (program, "nano"),
        {"editor": program, "args": list(args) + ["nano"]},
        window_class,
        "",
        runs="nano",
        open_before=(program,) + tuple(args) + ("nano",),
        open_title="",
        stay_option=stay_option,
        kinds=("hand-off", "plain"),
        **NANO_KEYS,
    )


# The six editors the host looks for when the request names none.
DEFAULT_EDITORS = ("gvim", "sublime", "gedit", "kate", "mousepad", "leafpad")

# Where Debian's packages install their desktop files.
APPLICATIONS = "/usr/share/applications"


def desktop_default(program, entry, directory, window_class, terminal=False, **fields):
    """The desktop's default text editor, from a copy of program's installed
    desktop file entry in a subdirectory of the case's own applications
    (which makes it part of its desktop-file ID), on a PATH without the
    host's default editors; the editor already open."""
    without = DEFAULT_EDITORS + (("x-terminal-emulator",) if terminal else ())
    fields.setdefault("title", r"{file}")
    fields.setdefault("open_before", (program,))
    return Editor(
        f"desktop default: {entry}",
        (program, "xdg-mime") + (("gnome-terminal",) if terminal else ()),
        {},
        window_class,
        runs=program,
        path=paths.without(*without),
        desktop_entry=(f"{directory}/{entry}", f"{APPLICATIONS}/{entry}"),
        kinds=("hand-off",),
        **fields,
    )


EDITORS = [
    Editor(
        "xterm -e vim",
        ("xterm", "vim"),
        {"editor": "xterm", "args": ["-e", "vim"]},
        "XTerm",
        r"{file}",
        runs="vim",
        open_before=("xterm", "-T", "other.txt", "-e", "vim"),
        **VIM_KEYS,
    ),
    Editor(
        "xterm -e nvim",
        ("xterm", "nvim"),
        {"editor": "xterm", "args": ["-e", "nvim"]},
        "XTerm",
        r"nvim",
        runs="nvim",
        open_before=("xterm", "-T", "other.txt", "-e", "nvim"),
        **VIM_KEYS,
    ),
    Editor(
        "xterm -e nano",
        ("xterm", "nano"),
        {"editor": "xterm", "args": ["-e", "nano"]},
        "XTerm",
        r"nano",
        runs="nano",
        open_before=("xterm", "-T", "other.txt", "-e", "nano"),
        **NANO_KEYS,
    ),
    Editor(
        "xterm -e emacs -nw",
        ("xterm", "emacs"),
        {"editor": "xterm", "args": ["-e", "emacs", "-nw"]},
        "XTerm",
        r"emacs",
        runs="emacs",
        open_before=("xterm", "-T", "other.txt", "-e", "emacs", "-nw"),
        **EMACS_KEYS,
    ),
    # gvim is vim's own: where neovim-qt is installed too, Debian's gvim
    # alternative may lead to neovim-qt's wrapper script instead.
    Editor(
        "gvim",
        ("vim.gtk3",),
        {"editor": "gvim"},
        "Gvim",
        r"{file}",
        open_before=("vim.gtk3", "-g"),
        path=paths.with_alternative("gvim", "vim.gtk3"),
        **VIM_KEYS,
    ),
    Editor(
        "emacs window",
        ("emacs",),
        {"editor": "emacs"},
        "Emacs",
        r"{file}",
        open_before=("emacs",),
        **EMACS_KEYS,
    ),
    Editor(
        "gedit",
        ("gedit",),
        {"editor": "gedit"},
        "Gedit",
        r"{file}",
        save_and_quit=[("save", "ctrl+s"), ("wait-saved", ""), ("key", "ctrl+w")],
        open_before=("gedit",),
        busy_while_saving=True,
        same_window=True,
        stay_option="--wait",
    ),
    Editor(
        "mousepad",
        ("mousepad",),
        {"editor": "mousepad"},
        "Mousepad",
        r"{file}",
        open_before=("mousepad",),
        stay_option="--disable-server",
    ),
    Editor(
        "geany",
        ("geany",),
        {"editor": "geany"},
        "Geany",
        r"{file}",
        open_before=("geany",),
        stay_option="-i",
    ),
    # As users set it up before the host added -i itself.
    Editor(
        "geany -i",
        ("geany",),
        {"editor": "geany", "args": ["-i"]},
        "Geany",
        r"{file}",
        open_before=("geany",),
        kinds=("hand-off",),
    ),
    Editor(
        "kate",
        ("kate",),
        {"editor": "kate"},
        "kate",
        r"{file}",
        emoji=False,
        tab_inserts="    ",  # KDE's editors indent with spaces by default
        save_and_close=[("save", "ctrl+s"), ("wait-saved", ""), ("key", "ctrl+w")],
        open_before=("kate",),
        same_window=True,
        stay_option="--block",
    ),
    Editor(
        "kwrite",
        ("kwrite",),
        {"editor": "kwrite"},
        "kwrite",
        r"{file}",
        emoji=False,
        tab_inserts="    ",  # KDE's editors indent with spaces by default
        open_before=("kwrite",),
    ),
    Editor(
        "gnome-text-editor",
        ("gnome-text-editor",),
        {"editor": "gnome-text-editor"},
        "gnome-text-editor",
        r"{file}",
        open_before=("gnome-text-editor",),
        busy_while_saving=True,
        stay_option="--standalone",
    ),
    Editor(
        "featherpad",
        ("featherpad",),
        {"editor": "featherpad"},
        "FeatherPad",
        r"{file}",
        emoji=False,
        open_before=("featherpad",),
        stay_option="--standalone",
    ),
    Editor(
        "nvim-qt",
        ("nvim-qt",),
        {"editor": "nvim-qt"},
        "nvim-qt",
        r"{file}",
        emoji=False,
        open_before=("nvim-qt",),
        stay_option="--nofork",
        home_files=NVIM_TITLE,
        **VIM_KEYS,
    ),
    # pluma has no option to stay: the host gives it a TMPDIR of its own,
    # where it finds no window to hand the file to. The plain case starts
    # it without one.
    Editor(
        "pluma",
        ("pluma",),
        {"editor": "pluma"},
        "Pluma",
        r"{file}",
        open_before=("pluma",),
        busy_while_saving=True,
        stay_option="(a TMPDIR of its own)",
    ),
    Editor(
        "l3afpad",
        ("l3afpad",),
        {"editor": "l3afpad"},
        "L3afpad",
        r"{file}",
        open_before=("l3afpad",),
    ),
    *(by_name("nano", terminal.program, {"editor": "nano"}, NANO_KEYS) for terminal in TERMINALS),
    # What x-terminal-emulator is on each desktop of Debian 12's installer:
    # GNOME and Cinnamon, KDE, Xfce, LXQt, MATE and LXDE. lxterm runs
    # uxterm, whose window is of class UXTerm, which the class XTerm finds.
    through_x_terminal_emulator("gnome-terminal.wrapper", "gnome-terminal"),
    through_x_terminal_emulator("konsole", "konsole"),
    through_x_terminal_emulator("xfce4-terminal.wrapper", "xfce4-terminal"),
    through_x_terminal_emulator("qterminal", "qterminal"),
    through_x_terminal_emulator("mate-terminal.wrapper", "mate-terminal"),
    through_x_terminal_emulator("lxterm", "xterm"),
    by_name(
        "nano",
        "kgx",
        {"editor": "nano"},
        NANO_KEYS,
        kinds=("at once",),
        at_once="kgx cannot be made to wait while another of its windows is open; close its other windows, "
        "or choose another editor\n",
    ),
    by_name("vim", "konsole", {"editor": "vim"}, VIM_KEYS),
    by_name("micro", "kitty", {"editor": "micro"}, MICRO_KEYS),
    by_name("emacs -nw", "mate-terminal", {"editor": "emacs", "args": ["-nw"]}, EMACS_KEYS),
    as_editor("gnome-terminal", "Gnome-terminal", ["--"], "--wait"),
    as_editor("xfce4-terminal", "Xfce4-terminal", ["-x"], "--disable-server"),
    # The default text editors of GNOME, LXQt (its entry has actions, whose
    # Exec= lines are other commands than the entry's) and MATE.
    desktop_default(
        "gnome-text-editor", "org.gnome.TextEditor.desktop", "gnome", "gnome-text-editor", busy_while_saving=True
    ),
    desktop_default("featherpad", "featherpad.desktop", "lxqt", "FeatherPad", emoji=False),
    desktop_default("pluma", "pluma.desktop", "mate", "Pluma", busy_while_saving=True),
    # In a terminal: the first of the host's list, with no TERMINAL and no
    # x-terminal-emulator.
    desktop_default(
        "vim",
        "vim.desktop",
        "terminal",
        "Gnome-terminal",
        title="",
        open_before=("gnome-terminal", "--", "vim"),
        open_title="",
        terminal=True,
        **VIM_KEYS,
    ),
]
