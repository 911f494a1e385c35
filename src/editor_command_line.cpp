#include "editor_command_line.hpp"

#include "private_tmpdir.hpp"
#include "stay_options.hpp"
#include "terminal_editors.hpp"
#include "terminal_launch.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// gvim leaves the terminal and goes on in the background unless told to stay
// in the foreground with -f, which vim accepts too; the edit lasts exactly as
// long as the started process.
bool is_vim_family(const char *editor_path)
{
    size_t length = strlen(editor_path);
    return length >= 3 && memcmp(editor_path + length - 3, "vim", 3) == 0;
}

bool is_string_argument(const cJSON *child)
{
    return cJSON_IsString(child) && cJSON_GetStringValue(child);
}

bool has_argument(const cJSON *args, const char *argument)
{
    for (const cJSON *child = args->child; child; child = child->next)
        if (is_string_argument(child) && strcmp(cJSON_GetStringValue(child), argument) == 0)
            return true;
    return false;
}

// Among the request's arguments or those that come with the editor.
bool holds_argument(const cJSON *args, const editor_choice *choice, const char *argument)
{
    for (size_t i = 0; i < choice->count; i++)
        if (strcmp(choice->words[i], argument) == 0)
            return true;
    return has_argument(args, argument);
}

// The editor's option to stay, or null: none for this editor, or the
// arguments already hold it.
const char *missing_stay_option(const cJSON *args, const editor_choice *choice)
{
    const char *option = stay_option(choice->path);
    return option && !holds_argument(args, choice, option) ? option : nullptr;
}

size_t count_string_arguments(const cJSON *args)
{
    size_t count = 0;
    for (const cJSON *child = args->child; child; child = child->next)
        if (is_string_argument(child))
            count++;
    return count;
}

// Copies words[from, to) of the choice into slots from *index on.
void copy_words(const editor_choice *choice, size_t from, size_t to, char **slots, size_t *index)
{
    for (size_t i = from; i < to; i++) {
        slots[*index] = strdup(choice->words[i]);
        if (!slots[*index])
            perror("strdup");
        (*index)++;
    }
}

// The editor, its option to stay, the words that come with it up to the
// place of the request's arguments, those, its words up to the file, "-f"
// for a vim-family editor, the file, and its words after the file.
editor_argv fill_editor_argv(const cJSON *args, const editor_choice *choice)
{
    const char *editor_path = choice->path;
    size_t vim_flag = is_vim_family(editor_path) ? 1 : 0;
    const char *stay = missing_stay_option(args, choice);
    size_t count = 3 + vim_flag + (stay ? 1 : 0) + choice->count + count_string_arguments(args);
    char **slots = static_cast<char **>(calloc(count, sizeof *slots));
    if (!slots) {
        perror("malloc");
        return {};
    }

    // A copy that fails leaves its slot null; the editor path's is caught when
    // the editor is started.
    slots[0] = strdup(editor_path);
    size_t index = 1;
    if (stay)
        slots[index++] = strdup(stay);
    copy_words(choice, 0, choice->args_word, slots, &index);
    for (const cJSON *child = args->child; child; child = child->next) {
        if (!is_string_argument(child))
            continue;
        slots[index] = strdup(cJSON_GetStringValue(child));
        if (!slots[index])
            perror("strdup");
        index++;
    }
    copy_words(choice, choice->args_word, choice->file_word, slots, &index);
    if (vim_flag)
        slots[index++] = strdup("-f");
    size_t file_slot = index++;
    copy_words(choice, choice->file_word, choice->count, slots, &index);
    editor_argv argv{};
    argv.slots = slots;
    argv.count = count;
    argv.file_slot = file_slot;
    argv.private_tmpdir = needs_private_tmpdir(editor_path);
    argv.user_adds_wait = user_adds_wait(editor_path) && !holds_argument(args, choice, "--wait") &&
                          !holds_argument(args, choice, "-w");
    return argv;
}

// Puts the terminal and its form in front of the editor's own vector, which
// keeps its strings. Gives false after a message when memory runs out; argv
// is then as it was.
bool put_in_terminal(editor_argv *argv, terminal_choice *terminal)
{
    size_t front = 1 + terminal->form_count;
    size_t count = front + argv->count;
    char **slots = static_cast<char **>(calloc(count, sizeof *slots));
    if (!slots) {
        perror("malloc");
        return false;
    }
    slots[0] = terminal->path;
    terminal->path = nullptr;
    for (size_t i = 0; i < terminal->form_count; i++) {
        slots[1 + i] = strdup(terminal->form[i]);
        if (!slots[1 + i])
            perror("strdup");
    }
    memcpy(slots + front, argv->slots, argv->count * sizeof *slots);
    free(argv->slots);
    argv->slots = slots;
    argv->count = count;
    argv->file_slot += front;
    argv->editor_slot = front;
    argv->terminal_waits_only_alone = terminal->waits_only_alone;
    return true;
}

// A terminal editor, or one whose desktop entry asks for a terminal, goes
// into a terminal when one can be had.
void place_in_terminal(editor_argv *argv, const editor_choice *choice)
{
    // Every argument but the program; the file's slot is still null.
    const char *const *arguments = argv->slots + 1;
    if (!choice->in_terminal && !runs_in_terminal(choice->path, arguments, argv->count - 2))
        return;
    terminal_choice terminal{};
    if (graphical_session())
        terminal = choose_terminal();
    if (!terminal.path || !put_in_terminal(argv, &terminal))
        argv->terminal_missing = true;
    free_terminal_choice(&terminal);
}

} // namespace

editor_argv plan_editor_argv(const cJSON *request, const editor_choice *choice)
{
    editor_argv argv{};
    if (!cJSON_IsObject(request))
        return argv;
    const cJSON *args = cJSON_GetObjectItemCaseSensitive(request, "args");
    if (args) {
        argv = fill_editor_argv(args, choice);
    } else {
        // A missing "args" reads as an empty one; the stand-in is not part
        // of the request, so it goes as soon as the vector is built.
        cJSON *no_args = cJSON_CreateObject();
        if (no_args) {
            argv = fill_editor_argv(no_args, choice);
            cJSON_Delete(no_args);
        } else if (const char *error = cJSON_GetErrorPtr()) {
            fprintf(stderr, "Failed creating JSON object: %s\n", error);
        }
    }
    if (argv.slots)
        place_in_terminal(&argv, choice);
    return argv;
}

editor_argv build_editor_argv(const cJSON *request, const editor_choice *choice)
{
    editor_argv argv = plan_editor_argv(request, choice);
    if (!argv.slots)
        fputs("Couldn't get editor arguments\n", stderr);
    else if (argv.terminal_missing)
        fprintf(stderr,
                "The editor %s runs in a terminal, but no terminal window could be opened for it; "
                "TERMINAL names the terminal program to use (see zuraze-host(1))\n",
                choice->path);
    return argv;
}

void free_editor_argv(editor_argv *argv)
{
    if (!argv->slots)
        return;
    for (size_t i = 0; i < argv->count; i++)
        free(argv->slots[i]);
    free(argv->slots);
    free(argv->tmpdir);
    *argv = editor_argv{};
}
