#!/usr/bin/env python3
"""Makes the browser-profile fixtures of tests/register/fixtures/: the files
that a real headless Chromium and Firefox ESR write when the test extension
(extension/) is installed in them, copied byte for byte.

    make_profile_fixtures.py [--out DIR]

It runs in namespaces of its own, like the browser test (processes.py): only
loopback, and a private tmpfs on /home, so that the browsers write their
profiles below /home/user as they would on a desktop and the machine is left
as it was. What it makes:

- Firefox: a first start creates its profiles (default-esr, and default,
  never started), each by a path relative to profiles.ini; then
  -CreateProfile lists a third, "other", by the absolute path
  /home/user/firefox-profiles/other. The test extension is installed for
  good (not as a temporary add-on, which Firefox never writes to
  extensions.json) in default-esr and other, from an unsigned XPI, which
  Firefox ESR accepts with xpinstall.signatures.required set to false; in
  other it is then disabled.
- Chromium: the Default profile loads the unpacked extension with
  --load-extension, as the browser test does; a second start with
  --profile-directory="Profile 1" makes a profile without it.

DIR gets firefox/ (profiles.ini and the extensions.json of each profile with
a relative path), firefox-other-profile/ (the other profile's), chromium/
(Local State and each profile's Preferences and Secure Preferences) and
versions.txt, replacing what was there.
"""

import argparse
import configparser
import glob
import json
import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

import browsers
import processes
from python_suite import Failure, output, run, say, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
EXTENSION_DIR = os.path.join(HERE, "extension")
DEFAULT_OUT = os.path.join(HERE, "..", "register", "fixtures")

HOME = "/home/user"
FIREFOX_ROOT = os.path.join(HOME, ".config", "mozilla", "firefox")
FIREFOX_OTHER_PROFILE = os.path.join(HOME, "firefox-profiles", "other")
CHROMIUM_USER_DATA = os.path.join(HOME, ".config", "chromium")
CHROMIUM_ID = "agealdpoblodceghloenemmolbkkcpmk"
FIREFOX_ID = "browser-test@zuraze.example"

WAIT_SECONDS = 60


def environment():
    return {
        "HOME": HOME,
        "XDG_CONFIG_HOME": os.path.join(HOME, ".config"),
        "XDG_CACHE_HOME": os.path.join(HOME, ".cache"),
        "XDG_DATA_HOME": os.path.join(HOME, ".local", "share"),
        "PATH": "/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "MOZ_CRASHREPORTER_DISABLE": "1",
    }


def json_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def run_firefox(env, log, profile_name, profile_dir, then):
    """Starts Firefox on a profile of profiles.ini (none: the one it picks
    by itself), calls then(marionette) and quits it as a user does."""
    command = [browsers.BINARIES["firefox"], "-headless", "-marionette", "-remote-allow-system-access"]
    if profile_name:
        command += ["-P", profile_name]
    browser = browsers.spawn(command + ["about:blank"], env, log)
    pattern = os.path.join(profile_dir or os.path.join(FIREFOX_ROOT, "*"), "MarionetteActivePort")
    port_file = wait_for("Marionette port", WAIT_SECONDS, lambda: glob.glob(pattern), process=browser)[0]
    time.sleep(0.5)
    with open(port_file) as f:
        marionette = browsers.Marionette(int(f.read()))
    marionette.call("WebDriver:NewSession", {})
    then(marionette)
    try:
        marionette.call("Marionette:Quit", {"flags": ["eAttemptQuit"]})
    except (OSError, Failure) as error:
        say(f"Marionette:Quit: {error}")
    browser.wait(WAIT_SECONDS)
    processes.stop_everything(None)
    if os.path.exists(port_file):
        os.remove(port_file)
    return os.path.dirname(port_file)


def install_addon(marionette, xpi, profile):
    marionette.call("Addon:Install", {"path": xpi, "temporary": False})
    wait_for("the add-on in extensions.json", WAIT_SECONDS, lambda: browsers.firefox_addon(profile, FIREFOX_ID))
    say(f"installed {FIREFOX_ID} in {profile}")


DISABLE_ADDON = """
return (async () => {
    const { AddonManager } = ChromeUtils.importESModule("resource://gre/modules/AddonManager.sys.mjs");
    const addon = await AddonManager.getAddonByID(arguments[0]);
    await addon.disable();
    return addon.isActive;
})();
"""


def disable_addon(marionette, profile):
    marionette.call("Marionette:SetContext", {"value": "chrome"})
    marionette.call("WebDriver:ExecuteScript", {"script": DISABLE_ADDON, "args": [FIREFOX_ID]})
    wait_for(
        "the add-on disabled in extensions.json",
        WAIT_SECONDS,
        lambda: (browsers.firefox_addon(profile, FIREFOX_ID) or {}).get("active") is False,
    )
    say(f"disabled {FIREFOX_ID} in {profile}")


def make_firefox(env, log, xpi):
    default = run_firefox(env, log, None, None, lambda marionette: None)
    say(f"Firefox made its default profile {default}")
    browsers.create_firefox_profile("other", FIREFOX_OTHER_PROFILE, env, log)
    for profile in (default, FIREFOX_OTHER_PROFILE):
        browsers.write_prefs(profile)
    name = os.path.basename(default).split(".", 1)[1]
    run_firefox(env, log, name, default, lambda m: install_addon(m, xpi, default))

    def install_and_disable(marionette):
        install_addon(marionette, xpi, FIREFOX_OTHER_PROFILE)
        disable_addon(marionette, FIREFOX_OTHER_PROFILE)

    run_firefox(env, log, "other", FIREFOX_OTHER_PROFILE, install_and_disable)


def chromium_has_extension(profile):
    document = json_file(os.path.join(CHROMIUM_USER_DATA, profile, "Preferences")) or {}
    return CHROMIUM_ID in document.get("extensions", {}).get("settings", {})


def run_chromium(env, log, extra, ready):
    command = [
        browsers.BINARIES["chromium"],
        *browsers.CHROMIUM_FLAGS,
        f"--user-data-dir={CHROMIUM_USER_DATA}",
        *extra,
        "about:blank",
    ]
    browser = browsers.spawn(command, env, log)
    wait_for("Chromium's profile", WAIT_SECONDS, ready, process=browser)
    # Chromium writes its preferences and Local State as it stops.
    browser.terminate()
    browser.wait(WAIT_SECONDS)
    processes.stop_everything(None)


def make_chromium(env, log, extension):
    run_chromium(env, log, [f"--load-extension={extension}"], lambda: chromium_has_extension("Default"))
    run_chromium(
        env,
        log,
        ["--profile-directory=Profile 1"],
        lambda: os.path.exists(os.path.join(CHROMIUM_USER_DATA, "Profile 1", "Preferences")),
    )
    if chromium_has_extension("Profile 1") or not chromium_has_extension("Default"):
        raise Failure("Chromium's profiles do not hold the extension as expected")


def copy(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    shutil.copyfile(source, target)
    say(f"{source} -> {target}")


def copy_firefox(out):
    """profiles.ini, and each profile's extensions.json: below firefox/ for
    a relative Path=, in firefox-other-profile/ for the absolute one. A
    profile never started has none; its times.json keeps its directory."""
    copy(os.path.join(FIREFOX_ROOT, "profiles.ini"), os.path.join(out, "firefox", "profiles.ini"))
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(FIREFOX_ROOT, "profiles.ini"))
    for section in ini.sections():
        if not section.startswith("Profile"):
            continue
        path = ini[section]["Path"]
        if ini[section]["IsRelative"] == "1":
            source, target = os.path.join(FIREFOX_ROOT, path), os.path.join(out, "firefox", path)
        elif path == FIREFOX_OTHER_PROFILE:
            source, target = path, os.path.join(out, "firefox-other-profile")
        else:
            raise Failure(f"profiles.ini lists an unexpected absolute Path={path}")
        name = "extensions.json" if os.path.exists(os.path.join(source, "extensions.json")) else "times.json"
        copy(os.path.join(source, name), os.path.join(target, name))


def version(binary):
    return output([binary, "--version"], seconds=WAIT_SECONDS).strip()


def make(out):
    processes.check_namespaces()
    run(["mount", "-t", "tmpfs", "tmpfs", "/home"], seconds=WAIT_SECONDS)
    os.makedirs(HOME)
    env = environment()
    extension = os.path.join(HOME, "extension")
    shutil.copytree(EXTENSION_DIR, extension)
    xpi = os.path.join(HOME, "browser-test.xpi")
    browsers.pack_xpi(extension, xpi)

    with open(os.path.join(HOME, "browsers.log"), "wb") as log:
        try:
            make_firefox(env, log, xpi)
            make_chromium(env, log, extension)
        except (OSError, Failure, subprocess.SubprocessError):
            log.flush()
            with open(os.path.join(HOME, "browsers.log"), encoding="utf-8", errors="replace") as f:
                print(f.read()[-20000:])
            raise

    for name in ("firefox", "firefox-other-profile", "chromium"):
        shutil.rmtree(os.path.join(out, name), ignore_errors=True)
    copy_firefox(out)
    copy(os.path.join(CHROMIUM_USER_DATA, "Local State"), os.path.join(out, "chromium", "Local State"))
    for profile in ("Default", "Profile 1"):
        for name in ("Preferences", "Secure Preferences"):
            copy(os.path.join(CHROMIUM_USER_DATA, profile, name), os.path.join(out, "chromium", profile, name))
    with open(os.path.join(out, "versions.txt"), "w") as f:
        for browser in ("firefox", "chromium"):
            f.write(version(browsers.BINARIES[browser]) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=DEFAULT_OUT, help="where the fixtures go")
    parser.add_argument("--in-namespaces", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.out = os.path.abspath(args.out)
    if not args.in_namespaces:
        processes.enter_namespaces(os.path.abspath(__file__), sys.argv[1:])
    try:
        make(args.out)
    finally:
        processes.stop_everything(None)
    say(f"fixtures written to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
