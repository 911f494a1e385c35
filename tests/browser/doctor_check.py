"""zuraze-host-register doctor in the home where the browser ran, once it
has stopped: the extension check must find the test extension, enabled, in
the profile that the real browser wrote; and with a manifest for another ID
it must name the installed extension and the command that allows it."""

import os
import subprocess

from python_suite import run, say

DOCTOR_SECONDS = 60
OTHER_IDS = {"chromium": "ponmlkjihgfedcbaponmlkjihgfedcba", "firefox": "other@zuraze.example"}
ID_OPTIONS = {"chromium": "--chromium-id", "firefox": "--firefox-id"}


def register(args, env, words):
    """Runs the registration command on the host under test; gives its
    status and standard output."""
    command = [args.register, "--host", args.host, *words]
    done = run(command, seconds=DOCTOR_SECONDS, check=False, env=env, stdin=subprocess.DEVNULL,
               capture_output=True, text=True)
    say(f"{' '.join(words)}: status {done.returncode}\n{done.stdout}{done.stderr}")
    return done.returncode, done.stdout


def extension_lines(output, browser):
    return [line for line in output.splitlines() if line[5:].startswith(f"{browser} extension: ")]


def check(args, env, work, test_id, profile):
    """Gives the problems found. profile is the directory of the profile that
    has the test extension."""
    browser, option = args.browser, ID_OPTIONS[args.browser]
    tmp = os.path.join(work, "doctor-tmp")
    os.makedirs(tmp, exist_ok=True)
    env = dict(env, PATH="/usr/bin:/bin", TMPDIR=tmp)
    problems = []

    _, out = register(args, env, [option, test_id, "doctor", browser])
    lines = extension_lines(out, browser)
    passed = [line for line in lines if line.startswith(f"PASS {browser} extension: the profile ")]
    if len(lines) != 1 or not passed or f"({profile})" not in lines[0] or f"{test_id}" not in lines[0]:
        problems.append(f"doctor did not find {test_id} enabled in {profile}: {lines}")

    other = OTHER_IDS[browser]
    status, _ = register(args, env, [option, other, "install", browser])
    if status != 0:
        return problems + [f"install {option} {other} {browser} failed with status {status}"]
    _, out = register(args, env, [option, other, "doctor", browser])
    lines = extension_lines(out, browser)
    # doctor repeats the options given, but the IDs, in the commands it
    # suggests.
    command = f"zuraze-host-register --host '{args.host}' install {option} {test_id} {browser}"
    warned = [
        line
        for line in lines
        if line.startswith(f"WARN {browser} extension: no profile of {browser} has an extension that ")
        and f" {test_id}" in line
        and line.endswith(command)
    ]
    if not warned:
        problems.append(f"with a manifest for {other}, doctor did not name {test_id} and {command}: {lines}")
    return problems
