#!/usr/bin/env python3
"""Checks the FreeBSD port's pkg-plist against what the tree installs.

    port_plist_test.py --source SRC --cmake CMAKE [--cxx CXX]

Configures the tree with the CMake options that dist/freebsd/Makefile passes
(CMAKE_ARGS, CMAKE_ON, CMAKE_OFF) and the prefix /usr/local, builds it as the
port does, stages the install, and compares the staged files with pkg-plist, where the
ports framework lists man pages compressed (.gz). Adding an installed file
without its plist line, or the other way round, fails the test.

Also checks what the port promises: no test target and no tests built (no
machine of the project runs them on FreeBSD), and a pkg-message that names
the directory of every manifest that pkg-plist lists, under /usr/local.
"""

import argparse
import os
import re
import shlex
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from python_suite import Failure, end_scratch, run, say, scratch_directory

PREFIX = "/usr/local"


def make_variables(makefile):
    """The variables of a port's Makefile, their continuation lines joined;
    += appends."""
    with open(makefile) as f:
        text = re.sub(r"\\\n", " ", f.read())
    variables = {}
    for line in text.splitlines():
        match = re.match(r"([A-Z_]+)\s*(\+?=)\s*(.*)", line)
        if match:
            name, operator, value = match.groups()
            variables[name] = (variables.get(name, "") + " " if operator == "+=" else "") + value.strip()
    return variables


def port_cmake_options(makefile):
    variables = make_variables(makefile)
    options = shlex.split(variables.get("CMAKE_ARGS", ""))
    options += [f"-D{name}=ON" for name in variables.get("CMAKE_ON", "").split()]
    options += [f"-D{name}=OFF" for name in variables.get("CMAKE_OFF", "").split()]
    unexpanded = [option for option in options if "${" in option]
    if unexpanded:
        raise Failure(f"options that only the ports framework can expand: {unexpanded}")
    return options


def check_promises(port, variables, listed):
    """The port offers no tests, and its pkg-message names where each of its
    manifests is; gives what is wrong, one line each."""
    wrong = []
    uses = variables.get("USES", "").split()
    if any(word.startswith("cmake:") and "testing" in word for word in uses):
        wrong.append(f"USES holds cmake's testing: {' '.join(uses)}")
    for name in ("TEST_TARGET", "TEST_DEPENDS", "CMAKE_TESTING_ON"):
        if name in variables:
            wrong.append(f"the Makefile sets {name}")
    if "BUILD_TESTING" not in variables.get("CMAKE_OFF", "").split():
        wrong.append("CMAKE_OFF does not hold BUILD_TESTING")
    with open(os.path.join(port, "pkg-message")) as f:
        message = f.read()
    if not re.match(r"\[\s*\{\s*type:\s*install\s+message:\s*<<EOM\n.*\nEOM\n\s*\}\s*\]\s*$", message, re.S):
        wrong.append("pkg-message is not one install message in UCL: [ { type: install message: <<EOM ... EOM } ]")
    for path in listed:
        if path.endswith(".json"):
            directory = f"{PREFIX}/{os.path.dirname(path)}"
            if directory not in message:
                wrong.append(f"pkg-message does not name {directory}, where {os.path.basename(path)} is")
    return wrong


def plist(path):
    """The files of a pkg-plist, without its keywords (@dir, @sample ...)."""
    with open(path) as f:
        lines = [line.strip() for line in f]
    return sorted(line for line in lines if line and not line.startswith(("@", "#")))


def staged_files(stage):
    """What the install staged below the prefix, man pages as the ports
    framework compresses them."""
    root = stage + PREFIX
    files = []
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.relpath(os.path.join(directory, name), root)
            if re.match(r"share/man/man\w+/", path) and not path.endswith(".gz"):
                path += ".gz"
            files.append(path)
    outside = [d for d in os.listdir(stage) if d != PREFIX.split("/")[1]]
    if outside or os.listdir(stage + "/usr") != [PREFIX.split("/")[2]]:
        raise Failure(f"the install put files outside {PREFIX}: {outside or os.listdir(stage + '/usr')}")
    return sorted(files)


def run_quietly(command, **kwargs):
    """Runs command; shows its output only if it fails."""
    done = run(command, check=False, capture_output=True, text=True, **kwargs)
    if done.returncode != 0:
        print(done.stdout + done.stderr)
        raise Failure(f"{command[0]} failed with status {done.returncode}")


def check_plist(args, scratch):
    port = os.path.join(args.source, "dist", "freebsd")
    makefile, listed = os.path.join(port, "Makefile"), plist(os.path.join(port, "pkg-plist"))
    options = port_cmake_options(makefile)
    wrong = check_promises(port, make_variables(makefile), listed)
    if wrong:
        print("\n".join(f"dist/freebsd: {line}" for line in wrong))
        raise Failure("the port promises what it should not, or not what it should")
    if args.cxx:
        options.append(f"-DCMAKE_CXX_COMPILER={args.cxx}")

    build, stage = os.path.join(scratch, "build"), os.path.join(scratch, "stage")
    run_quietly([args.cmake, "-S", args.source, "-B", build, f"-DCMAKE_INSTALL_PREFIX={PREFIX}"] + options)
    # Everything, as the port's build does: the install takes more than the host.
    run_quietly([args.cmake, "--build", build, "--parallel", str(min(os.cpu_count() or 1, 2))])
    run_quietly([args.cmake, "--install", build], env=dict(os.environ, DESTDIR=stage))

    staged = staged_files(stage)
    unlisted = sorted(set(staged) - set(listed))
    missing = sorted(set(listed) - set(staged))
    for path, what in [(p, "installed, not in pkg-plist") for p in unlisted] + [
        (p, "in pkg-plist, not installed") for p in missing
    ]:
        print(f"{path}: {what}")
    if unlisted or missing:
        raise Failure("dist/freebsd/pkg-plist does not list what the port installs")
    say(f"pkg-plist lists exactly the {len(staged)} files that the port installs:")
    print("\n".join(f"  {path}" for path in staged))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--cmake", required=True)
    parser.add_argument("--cxx", help="the C++ compiler")
    args = parser.parse_args()
    scratch = scratch_directory("zuraze-port-plist-test-")
    try:
        check_plist(args, scratch)
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        end_scratch(scratch, passed=False)
        return 1
    end_scratch(scratch, passed=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
