#pragma once

#include "editor_lookup.hpp"

#include <cJSON.h>
#include <cstddef>

// How the editor is started: a null-terminated vector of owned strings and
// what goes with it. The editor's own part is the editor; its option to stay
// in the foreground (stay_options.hpp) unless the arguments hold it already;
// the request's arguments; "-f" for a vim-family editor; the file's path.
// An editor that comes with words of its own (editor_choice) has them around
// these: those before the place of the request's arguments right after the
// option to stay, and the rest up to the file's place before "-f", the rest
// after the file. A terminal editor (terminal_editors.hpp) in a graphical
// session comes after a terminal and its waiting form (terminal_launch.hpp),
// as separate arguments. The file's slot stays null until the temporary file
// exists.
struct editor_argv {
    char **slots;        // null when the vector could not be built
    size_t count;        // slots, the terminator included
    size_t file_slot;    // the index of the file's path
    size_t editor_slot;  // the index of the editor's path: 0, or after the terminal
    bool private_tmpdir; // the editor gets a TMPDIR of its own (private_tmpdir.hpp)
    char *tmpdir;        // that directory, once spawn_editor has made it
    // What a user may need to know. A terminal editor that gets no terminal
    // (no graphical session, or none found) is started as it is.
    bool terminal_missing;
    bool terminal_waits_only_alone; // the terminal is one that hands off while
                                    // another of its windows is open (kgx)
    bool user_adds_wait;            // an editor whose --wait the user must add,
                                    // and "args" holds neither --wait nor -w
};

// Plans the start for the chosen editor and the strings among the request's
// "args" (a missing "args" counts as empty), choosing the terminal from the
// environment as it is; a choice whose desktop entry says Terminal=true goes
// into a terminal too. The caller keeps both inputs and frees the vector
// with free_editor_argv. Prints nothing and creates nothing, but
// "malloc: reason" or "strdup: reason" when memory runs out. Gives slots null
// when request is not an object or the vector cannot be allocated; a string
// that cannot be copied leaves its slot null.
editor_argv plan_editor_argv(const cJSON *request, const editor_choice *choice);

// plan_editor_argv, with its messages: "Couldn't get editor arguments" when it
// gives no vector, and, for a terminal editor that gets no terminal, "The
// editor PATH runs in a terminal, but no terminal window could be opened for
// it; ...".
editor_argv build_editor_argv(const cJSON *request, const editor_choice *choice);

// Frees every non-null slot over the whole count, then the array, and the
// tmpdir string (the directory itself is removed by remove_private_tmpdir),
// and leaves argv empty (slots null, count 0), so a second call does nothing.
void free_editor_argv(editor_argv *argv);
