"""A case's own session, as a user's desktop session would have it: its
home, TMPDIR and XDG_RUNTIME_DIR, its environment, the settings in its home,
its session bus and its default text editor."""

import os
import shlex
import subprocess

from common import MARK
from python_suite import Failure, output, say, wait_for
from paths import CASE_PATH


def make_session(case_dir, display, editor, mark):
    """Makes the case's directories and home; gives home, tmp, runtime and
    the environment of everything the case starts."""
    home = os.path.join(case_dir, "home")
    tmp = os.path.join(case_dir, "tmp")
    runtime = os.path.join(case_dir, "run")
    for path in (home, tmp, runtime):
        os.makedirs(path, mode=0o700)
    env = {
        "PATH": CASE_PATH,
        "HOME": home,
        "TMPDIR": tmp,
        "XDG_RUNTIME_DIR": runtime,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "LANG": "C.UTF-8",
        "NO_AT_BRIDGE": "1",
        MARK: mark,
        **display,
        **editor.env,
    }
    home_files = {
        # emacs 28 compiles its packages natively in the background on its
        # first start, which slows it for a long while. emacs -nw asks xterm
        # about its capabilities when it starts, and takes keys typed
        # meanwhile for part of the answer.
        ".emacs.d/early-init.el": "(setq native-comp-deferred-compilation nil)\n"
        "(setq xterm-extra-capabilities nil)\n",
        # A blinking cursor keeps a GTK 4 window busy drawing on a display
        # without a GPU, for the first 10 s after every keystroke, and the
        # test waits for the editor to be idle.
        ".config/gtk-4.0/settings.ini": "[Settings]\ngtk-cursor-blink=false\n",
        **editor.home_files,
    }
    for name, text in home_files.items():
        write(os.path.join(home, name), text)
    return home, tmp, runtime, env


def start_session_bus(case_dir, runtime, env):
    """Starts the case's session bus and adds its address to env; gives
    its process."""
    address = f"unix:path={runtime}/bus"
    bus = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address={address}"],
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(case_dir, "dbus.log"), "w"),
    )
    wait_for("session bus", 20, lambda: os.path.exists(f"{runtime}/bus"))
    env["DBUS_SESSION_BUS_ADDRESS"] = address
    return bus


def make_default_text_editor(env, path, name, installed):
    """Copies the desktop file installed to name under
    XDG_DATA_HOME/applications and makes the copy the default for
    text/plain with the real xdg-mime, on the PATH path, as the host will
    look for it."""
    with open(installed) as f:
        write(os.path.join(env["XDG_DATA_HOME"], "applications", name), f.read())
    desktop_id = name.replace("/", "-")
    env = dict(env, PATH=path)
    output(["xdg-mime", "default", desktop_id, "text/plain"], 30, env=env)
    answer = output(["xdg-mime", "query", "default", "text/plain"], 30, env=env).strip()
    if answer != desktop_id:
        raise Failure(f"xdg-mime gives {answer!r} as the default text editor, not {desktop_id}")
    say(f"  the desktop's default text editor: {desktop_id}")


def plain_start_script(bin_dir, name, program, handed_file):
    """Writes bin_dir/name, a script that runs program, so that the host
    does not know it by its name; it notes its last argument, the file, in
    handed_file: the edit may be over, and the file gone, before a look at
    the directory could see it. Gives its path."""
    script = os.path.join(bin_dir, name)
    write(
        script,
        "#!/bin/sh\n"
        "for file; do :; done\n"
        f"printf '%s' \"$file\" > {shlex.quote(handed_file)}\n"
        f'exec {shlex.quote(program)} "$@"\n',
    )
    os.chmod(script, 0o755)
    return script


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
