/*
 * Reads VISUAL, then EDITOR, and splits the first usable value at spaces and tabs into a program
 * found on PATH plus its own arguments. split_value counts the words on one copy and then splits a
 * fresh copy, so the array is sized once. A failure frees everything, so the next variable starts
 * from an empty record.
 */
#include "environment_editor.hpp"

#include "editor_lookup.hpp"

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *variables[] = {"VISUAL", "EDITOR"};
constexpr char blanks[] = " \t";

// Splits value at blanks into editor: the first word looked up, the others
// copied. Gives false when the program is not found or memory runs out.
bool split_value(const char *value, environment_editor *editor)
{
    char *copy = strdup(value);
    if (!copy)
        return false;
    size_t words = 0;
    char *save = nullptr;
    for (char *word = strtok_r(copy, blanks, &save); word; word = strtok_r(nullptr, blanks, &save))
        words++;
    free(copy);
    copy = strdup(value);
    // An all-blank value has no words and is passed over.
    if (!copy || words == 0) {
        free(copy);
        return false;
    }
    char *program = strtok_r(copy, blanks, &save);
    editor->path = find_program_on_path(program);
    // words counts the program too, which leaves one slot for the terminator: "prog -a b" gives 3
    // slots, holding "-a", "b" and null.
    editor->words = static_cast<char **>(calloc(words, sizeof(char *)));
    bool ok = editor->path && editor->words;
    for (char *word = strtok_r(nullptr, blanks, &save); ok && word;
         word = strtok_r(nullptr, blanks, &save)) {
        editor->words[editor->count] = strdup(word);
        ok = editor->words[editor->count] != nullptr;
        // count advances even past a failed copy, so free_environment_editor frees every slot that
        // was written.
        editor->count++;
    }
    free(copy);
    if (!ok)
        free_environment_editor(editor);
    return ok;
}

} // namespace

environment_editor find_environment_editor()
{
    environment_editor editor{};
    for (const char *variable : variables) {
        const char *value = getenv(variable);
        if (value && split_value(value, &editor)) {
            editor.variable = variable;
            return editor;
        }
    }
    return editor;
}

void free_environment_editor(environment_editor *editor)
{
    free(editor->path);
    if (editor->words)
        for (size_t i = 0; i < editor->count; i++)
            free(editor->words[i]);
    free(editor->words);
    *editor = environment_editor{};
}
