/*
 * Finds the editor to run, and the programs the host starts on its own, by walking PATH.
 * resolve_editor only checks that directory/name exists, while find_program_on_path also needs an
 * executable regular file. find_editor tries the request's "editor", then default_editors, then
 * VISUAL or EDITOR, then the desktop default. It moves ownership of what it found into one
 * editor_choice, which free_editor_choice releases.
 */
#include "editor_lookup.hpp"

#include "desktop_default_editor.hpp"
#include "environment_editor.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Each size counts the terminating NUL, as resolve_editor's size parameter expects: "gvim" gives
// 5.
const editor_name default_editors[6] = {
    {"gvim", sizeof "gvim"}, {"sublime", sizeof "sublime"},   {"gedit", sizeof "gedit"},
    {"kate", sizeof "kate"}, {"mousepad", sizeof "mousepad"}, {"leafpad", sizeof "leafpad"},
};

namespace {

// 256 bytes holds most directory/name candidates, so the buffer rarely grows. A longer candidate
// gets exactly what it needs plus 128 spare bytes, so later directories of similar length fit
// without another realloc.
constexpr size_t initial_candidate_capacity = 256;
constexpr size_t candidate_growth_slack = 128;

// Tries directory/name for each directory of path_copy, which it cuts up.
// Gives the candidate buffer on the first one that exists, else null; *buffer
// and *capacity follow every growth so that the caller can release the buffer.
char *search_directories(char *path_copy, const char *name, size_t size, char **buffer,
                         size_t *capacity)
{
    char *save = nullptr;
    // strtok_r skips empty PATH components, so "::" or a leading colon never stands for the
    // current directory here.
    for (char *dir = strtok_r(path_copy, ":", &save); dir; dir = strtok_r(nullptr, ":", &save)) {
        size_t dir_length = strlen(dir);
        size_t need = dir_length + 1 + size;
        // For example, "/usr/local/bin" (14 bytes), the slash and "mousepad" with its NUL (9
        // bytes) need 24 bytes.
        if (need > *capacity) {
            char *grown = static_cast<char *>(realloc(*buffer, need + candidate_growth_slack));
            // A failed realloc leaves *buffer as it was, so the caller can still free it after the
            // null return.
            if (!grown) {
                perror("realloc");
                return nullptr;
            }
            *buffer = grown;
            *capacity = need + candidate_growth_slack;
        }
        // Every byte up to need is written; the name's NUL ends the candidate.
        char *candidate = *buffer;
        memcpy(candidate, dir, dir_length);
        candidate[dir_length] = '/';
        memcpy(candidate + dir_length + 1, name, size);
        // F_OK tests existence only, so a file that cannot be executed, or a directory of that
        // name, is still taken.
        if (access(candidate, F_OK) == 0)
            return candidate;
    }
    return nullptr;
}

bool is_executable_file(const char *path)
{
    struct stat info;
    // access alone passes directories, whose search bit satisfies X_OK; the stat check keeps only
    // regular files.
    return access(path, X_OK) == 0 && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

char *resolve_editor(const char *name, size_t size)
{
    // A size of 1 is the NUL alone, that is, the empty name.
    if (size < 2)
        return nullptr;
    // An absolute name is copied without checking that it exists.
    if (name[0] == '/')
        return strdup(name);

    const char *path = getenv("PATH");
    if (!path) {
        perror("Environment variable PATH variable was not found");
        return nullptr;
    }
    char *path_copy = strdup(path);
    if (!path_copy) {
        perror("strdup");
        return nullptr;
    }
    size_t capacity = initial_candidate_capacity;
    char *buffer = static_cast<char *>(malloc(capacity));
    if (!buffer) {
        perror("malloc failed");
        free(path_copy);
        return nullptr;
    }

    // found is the buffer itself, possibly larger than the path. It is freed here only when
    // nothing matched, because on success it is the result.
    char *found = search_directories(path_copy, name, size, &buffer, &capacity);
    free(path_copy);
    if (!found)
        free(buffer);
    return found;
}

char *find_program_on_path(const char *name)
{
    if (name[0] == '\0')
        return nullptr;
    if (name[0] == '/')
        return is_executable_file(name) ? strdup(name) : nullptr;
    const char *path = getenv("PATH");
    char *path_copy = path ? strdup(path) : nullptr;
    if (!path_copy)
        return nullptr;
    char *found = nullptr;
    char *save = nullptr;
    // The !found test ends the walk at the first match; each miss frees its own candidate.
    for (char *dir = strtok_r(path_copy, ":", &save); dir && !found;
         dir = strtok_r(nullptr, ":", &save)) {
        size_t size = strlen(dir) + 1 + strlen(name) + 1;
        char *candidate = static_cast<char *>(malloc(size));
        // A failed allocation ends the search, which then reports not found.
        if (!candidate)
            break;
        snprintf(candidate, size, "%s/%s", dir, name);
        if (is_executable_file(candidate))
            found = candidate;
        else
            free(candidate);
    }
    free(path_copy);
    return found;
}

editor_choice find_editor(const cJSON *request)
{
    editor_choice choice{};
    if (cJSON_IsObject(request)) {
        const char *requested =
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(request, "editor"));
        // A requested name that resolves to nothing falls through to the defaults rather than
        // failing.
        if (requested)
            choice.path = resolve_editor(requested, strlen(requested) + 1);
        if (choice.path) {
            choice.from = editor_source::request;
            return choice;
        }
    }
    for (const editor_name &fallback : default_editors) {
        choice.path = resolve_editor(fallback.name, fallback.size);
        if (choice.path) {
            choice.from = editor_source::default_list;
            return choice;
        }
    }
    environment_editor own = find_environment_editor();
    if (own.path) {
        choice.path = own.path;
        choice.words = own.words;
        choice.count = own.count;
        // Both indices equal count, so the file and the request's args go after every word taken
        // from the variable.
        choice.file_word = own.count;
        choice.args_word = own.count;
        choice.from = strcmp(own.variable, "VISUAL") == 0 ? editor_source::visual
                                                          : editor_source::editor_variable;
        return choice;
    }
    desktop_command entry{};
    if (desktop_default_editor(&entry)) {
        // The program is the path; the words after it come with it.
        choice.path = entry.words[0];
        // The program leaves words[0], because choice.path now owns that string, and the next
        // entry.count pointers move down one place. The indices drop by one to match: a file_word
        // of 2 becomes 1 and still names the same word.
        memmove(entry.words, entry.words + 1, entry.count * sizeof *entry.words);
        choice.words = entry.words;
        choice.count = entry.count - 1;
        choice.file_word = entry.file_word - 1;
        choice.args_word = entry.args_word - 1;
        choice.in_terminal = entry.terminal;
        choice.from = editor_source::desktop_default;
    }
    // When nothing is found, choice is still value-initialized: path is null and from is none.
    return choice;
}

editor_choice choose_editor(const cJSON *request)
{
    editor_choice choice = find_editor(request);
    if (!choice.path)
        fputs("Editor not found\n", stderr);
    return choice;
}

void free_editor_choice(editor_choice *choice)
{
    free(choice->path);
    for (size_t i = 0; i < choice->count; i++)
        free(choice->words[i]);
    free(choice->words);
    *choice = editor_choice{};
}
