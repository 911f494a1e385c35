"""The virtual X display every case types into: Xvfb, picked by -displayfd,
with Openbox, so that windows can be activated through a window manager, and
a keyboard map that has keys for the test's non-ASCII characters."""

import os
import shutil
import subprocess

from common import MARK
from python_suite import Failure, output, say, wait_for

START_SECONDS = 30

# Characters typed that a US keyboard lacks. xdotool would otherwise remap a
# key for each, and some editors drop the keystrokes that follow a remap.
EXTRA_CHARACTERS = "éèüñ日本語🙂"


def start_display(work, mark):
    """Starts Xvfb and Openbox, marked with mark; gives the environment
    variables that reach the display."""
    read_end, write_end = os.pipe()
    env = dict(os.environ, **{MARK: mark})
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,),
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(work, "xvfb.log"), "w"),
    )
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise Failure(f"Xvfb exited with status {xvfb.wait()} before giving its display")
            number += chunk
    display = {"DISPLAY": ":" + number.decode().strip()}
    env.update(display)
    home = os.path.join(work, "display-home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    subprocess.Popen(
        ["openbox"],
        env=env,
        stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(work, "openbox.log"), "w"),
    )
    wait_for(
        "window manager",
        START_SECONDS,
        lambda: subprocess.run(["wmctrl", "-m"], env=env, capture_output=True).returncode == 0,
        0.1,
    )
    map_extra_characters(env)
    say(f"display {display['DISPLAY']} with Openbox")
    return display


def map_extra_characters(env):
    """Gives unused keycodes the extra characters, as a keyboard layout that
    has them would."""
    free = []
    for line in output(["xmodmap", "-pke"], 30, env=env).splitlines():
        keycode, _, keysyms = line.partition("=")
        if not keysyms.strip():
            free.append(int(keycode.split()[1]))
    if len(free) < len(EXTRA_CHARACTERS):
        raise Failure(f"only {len(free)} free keycodes for {len(EXTRA_CHARACTERS)} characters")
    expressions = []
    for keycode, character in zip(free[-len(EXTRA_CHARACTERS):], EXTRA_CHARACTERS):
        keysym = f"U{ord(character):04X}"
        expressions += ["-e", f"keycode {keycode} = {keysym} {keysym}"]
    output(["xmodmap"] + expressions, 30, env=env)


def screenshot(env, path):
    """Saves the whole display as a PNG at path, for a failure's report,
    when xwd and netpbm are installed; gives path, or None."""
    if not all(shutil.which(tool) for tool in ("xwd", "xwdtopnm", "pnmtopng")):
        return None
    try:
        dump = subprocess.run(["xwd", "-root", "-silent"], env=env, capture_output=True, timeout=30).stdout
        pnm = subprocess.run(["xwdtopnm"], input=dump, capture_output=True, timeout=30).stdout
        png = subprocess.run(["pnmtopng"], input=pnm, capture_output=True, timeout=30).stdout
    except subprocess.TimeoutExpired:
        return None
    if not png:
        return None
    with open(path, "wb") as f:
        f.write(png)
    return path
