#pragma once

#include <cJSON.h>
#include <cstddef>

struct editor_name {
    const char *name;
    size_t size; // strlen(name) + 1
};

// The editors tried, in this order, when the request names none that exists.
extern const editor_name default_editors[6];

// Looks name (size = its length + 1) up: an absolute name is copied unchanged,
// any other is searched for in each directory of PATH, the first that has it
// winning. Gives a fresh path the caller frees. Gives null without a message
// for an empty name or one that no directory has, and null after a message
// when PATH is unset or memory runs out.
char *resolve_editor(const char *name, size_t size);

// Looks a program up quietly, for the host's own choices (a terminal, the
// desktop's editor): an absolute name is taken when it can be executed, any
// other is searched for in each directory of PATH, the first that has an
// executable file of that name winning. Gives a fresh path the caller frees,
// or null: not found, PATH unset, or memory ran out. Prints nothing.
char *find_program_on_path(const char *name);

// Where find_editor found the editor, for those who explain the choice.
enum class editor_source {
    none,            // no editor was found
    request,         // the request's "editor"
    default_list,    // one of default_editors
    visual,          // the VISUAL environment variable
    editor_variable, // the EDITOR environment variable
    desktop_default, // the desktop's default text editor
};

// The editor chosen, with the arguments that come with it when it was found
// in the environment or in a desktop entry. The file goes in front of
// words[file_word], the request's "args" in front of words[args_word]
// (count: at the end).
struct editor_choice {
    char *path;   // owned; null when no editor was found
    char **words; // owned, null-terminated; null when none come with it
    size_t count; // words, the terminator not counted
    size_t file_word;
    size_t args_word;
    bool in_terminal; // its desktop entry says Terminal=true
    editor_source from;
};

// Chooses the editor, first found of: the request's "editor" (resolve_editor);
// the default editors in their order; the user's VISUAL or EDITOR
// (environment_editor.hpp); the desktop's default text editor
// (desktop_default_editor.hpp). Prints nothing but resolve_editor's messages.
// The caller frees the choice with free_editor_choice.
editor_choice find_editor(const cJSON *request);

// find_editor for the run: when it finds nothing, says "Editor not found".
editor_choice choose_editor(const cJSON *request);

// Frees what choice holds and leaves it empty.
void free_editor_choice(editor_choice *choice);
