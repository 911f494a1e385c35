#pragma once

#include "doctor_report.hpp"
#include "register_options.hpp"

// doctor's editor check, through the host's own lookup and plan
// (find_editor, plan_editor_argv): the command line that the host would run,
// on this PATH and in this environment, for a request that names no editor,
// or with --editor (options.editor) for a request that names that editor; a
// terminal and its form, the stay option and pluma's TMPDIR of its own
// included, the file shown as $TMPDIR/zuraze_XXXXXXXX.txt. A PASS, or a WARN
// for what keeps the edit from lasting: a terminal editor that gets no
// terminal (no graphical session, or no terminal found), a terminal that
// waits only while none of its windows is open (kgx), an editor whose --wait
// the user must add, and an editor named with --editor that is not found (the
// host then falls back as for a request that names none). A FAIL when no
// editor is found ("Editor not found"), naming what was tried, and when the
// editor named is not a program that can be run.
check_line check_editor(const register_options &options);
