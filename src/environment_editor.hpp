#pragma once

#include <cstddef>

// The user's own choice of editor in the environment, tried after the
// default list and before the desktop's default text editor.

struct environment_editor {
    char *path;           // the program found, owned; null when none
    char **words;         // its arguments, owned, null-terminated; null when path is
    size_t count;         // words, the terminator not counted
    const char *variable; // "VISUAL" or "EDITOR", the one it came from; null when path is
};

// VISUAL, else EDITOR, when set and naming a program that is found: the
// value split at blanks (spaces and tabs) into the program and its
// arguments, never given to a shell; the program looked up as
// find_program_on_path does (editor_lookup.hpp). A variable whose program is
// not found is passed over. Gives path null when neither gives an editor, or
// memory runs out. Prints nothing.
environment_editor find_environment_editor();

// Frees what editor holds and leaves it empty.
void free_environment_editor(environment_editor *editor);
