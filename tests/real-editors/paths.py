"""The PATH a case gives the host: the machine's own, one whose
x-terminal-emulator is a chain of links like Debian's alternatives, or one
without some programs (the default editors), as on a desktop that lacks
them."""

import os
import shutil

CASE_PATH = "/usr/local/bin:/usr/bin:/bin"


def with_alternative(name, target):
    """Gives a maker of a PATH where name leads, through a link in a
    directory of alternatives, to target on the machine's PATH, as
    /usr/bin/NAME -> /etc/alternatives/NAME -> TARGET does on Debian."""

    def make(case_dir):
        bin_dir = os.path.join(case_dir, "bin")
        alternatives = os.path.join(case_dir, "alternatives")
        os.makedirs(bin_dir, exist_ok=True)
        os.makedirs(alternatives, exist_ok=True)
        os.symlink(find(target), os.path.join(alternatives, name))
        os.symlink(os.path.join(alternatives, name), os.path.join(bin_dir, name))
        return f"{bin_dir}:{CASE_PATH}"

    make.description = f"{name} -> alternatives/{name} -> {target}"
    return make


def without(*names):
    """Gives a maker of a PATH of one directory that links every program
    of the machine's PATH but names."""

    def make(case_dir):
        bin_dir = os.path.join(case_dir, "bin")
        os.makedirs(bin_dir, exist_ok=True)
        for directory in CASE_PATH.split(":"):
            if not os.path.isdir(directory):
                continue
            for entry in os.listdir(directory):
                link = os.path.join(bin_dir, entry)
                if entry not in names and not os.path.lexists(link):
                    os.symlink(os.path.join(directory, entry), link)
        return bin_dir

    make.description = "without " + ", ".join(names)
    return make


def find(program):
    """The path of program on the machine's PATH, or None."""
    return shutil.which(program, path=CASE_PATH)
