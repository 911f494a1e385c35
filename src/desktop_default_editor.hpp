#pragma once

#include "desktop_entry.hpp"

// The desktop's default text editor, the one that file managers open text
// files with: the last fallback when no editor of the request, the default
// list or the environment is found.

// Runs xdg-mime query default text/plain, the xdg-mime found on PATH, with
// its standard input and error on the null device, in a process group of its
// own. It normally answers within a tenth of a second; one that has not
// exited after 3 s is ended, with its group, by its process ID. Gives the
// first line of what it printed, blanks around it left out, as a fresh string
// the caller frees, when it exited with status 0 in time and printed a line;
// else null. Prints nothing.
char *query_default_text_editor();

// Finds the desktop file whose desktop-file ID is id (as xdg-mime gives it,
// org.gnome.TextEditor.desktop say) below applications/ in XDG_DATA_HOME
// (~/.local/share when unset or empty), then in each directory of
// XDG_DATA_DIRS (/usr/local/share:/usr/share when unset or empty), relative
// ones left aside. A '-' of the ID may stand for the '/' of a subdirectory:
// kde-kate.desktop is also kde/kate.desktop. Gives the path of the first
// found, a fresh string the caller frees, or null. An ID with a '/' is none.
char *find_desktop_file(const char *id);

// The desktop's default text editor: the entry that xdg-mime names, read
// (read_desktop_entry), with its program found on PATH in words[0] (an
// absolute one as it is, when it can be executed). Gives false, with
// command left empty, when any of that fails. Prints nothing.
bool desktop_default_editor(desktop_command *command);
