"""The table that ends a run: per case, what the host ran, how the editor
saves, the files it makes beside the file, what it does to the final
newline, and the median time from the save keystroke to the host's frame."""

import os
import re

# Programs that run scripts: the script's path, after them, names the program.
INTERPRETERS = ("sh", "dash", "bash", "perl", "python3")

# Names that programs make with a random or numbered part, and how the
# table shows them.
NAME_PATTERNS = [
    (re.compile(r"(nvim|xterm|\.goutputstream-|zuraze_tmpdir_)[A-Za-z0-9]{6,}"), r"\1XXXXXX"),
    (re.compile(r"pluma\.[^.]+\.[0-9]+"), "pluma.USER.N"),
    (re.compile(r"qipc_(sharedmemory|systemsem)_.*"), r"qipc_\1_..."),
    # kate's instance socket, named by a hash in base64.
    (re.compile(r"[A-Za-z0-9+_-]{40,}=*"), "HASH="),
    # A short-lived file of kate's with a random name.
    (re.compile(r"\.[A-Za-z0-9]{6}"), ".XXXXXX"),
]

COLUMNS = (
    ("case", "case"),
    ("ran", "what the host ran"),
    ("saves", "how it saves"),
    ("others", "other files seen beside the file"),
    ("newline", "final newline"),
    ("median", "save to frame, median"),
    ("torn", "torn frames"),
)


def command_line(argv, path, editor_tmpdir, case_tmpdir):
    """What the host started, in short: programs by their file name, the
    temporary file path as FILE, a TMPDIR other than the case's noted."""
    if not argv:
        return "-"
    if os.path.basename(argv[0]) in INTERPRETERS and len(argv) > 1 and argv[1].startswith("/"):
        argv = argv[1:]
    words = []
    for word in argv:
        if word == path:
            words.append("FILE")
        elif word.startswith("/") and os.path.isfile(word):
            words.append(os.path.basename(word))
        else:
            words.append(word)
    own_tmp = editor_tmpdir not in (None, case_tmpdir)
    return " ".join(words) + (" (a TMPDIR of its own)" if own_tmp else "")


def other_files(names, file_name):
    """The names seen beside the file, the file's own name in them as
    FILE, their random parts as a pattern."""
    return ", ".join(sorted({short_name(n.replace(file_name, "FILE")) for n in names if n != file_name})) or "none"


def short_name(name):
    for pattern, replacement in NAME_PATTERNS:
        if pattern.fullmatch(name):
            return pattern.sub(replacement, name)
    return name if len(name) < 40 else name[:16] + "..."


def print_summary(results):
    if not results:
        return
    rows = [tuple(title for _, title in COLUMNS)]
    for result in results:
        median = f"{result['median'] * 1000:.0f} ms" if result["median"] is not None else "-"
        rows.append(tuple(median if key == "median" else str(result[key]) for key, _ in COLUMNS))
    widths = [max(len(row[i]) for row in rows) for i in range(len(COLUMNS))]
    for row in rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
