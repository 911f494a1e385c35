/*
 * Decides whether an editor runs inside a terminal by looking its name up in a table of
 * terminal_use rules, first by the path's file name and then by the real program's name. Emacs and
 * emacsclient depend on their arguments, and every other known name decides alone.
 */
#include "terminal_editors.hpp"

#include "real_program.hpp"

#include <cstring>

namespace {

// How a rule decides; runs_in_terminal maps each value to its answer.
enum class terminal_use {
    always,
    never,       // a graphical program, though its links lead to a terminal one
    emacs,       // with -nw or --no-window-system
    emacsclient, // with -nw, -t or --tty
};

struct editor_rule {
    const char *name;
    terminal_use use;
};

// Names are distinct, so order does not matter. A never entry stops the lookup at the name that
// was used: gvim, found by name, never reaches the vim its link may resolve to.
constexpr editor_rule editor_rules[] = {
    {"vi", terminal_use::always},
    {"vim", terminal_use::always},
    {"view", terminal_use::always},
    {"ex", terminal_use::always},
    {"rvim", terminal_use::always},
    {"rview", terminal_use::always},
    {"vimdiff", terminal_use::always},
    {"nvim", terminal_use::always},
    {"nano", terminal_use::always},
    {"rnano", terminal_use::always},
    {"nano-tiny", terminal_use::always},
    {"micro", terminal_use::always},
    {"kak", terminal_use::always},
    {"joe", terminal_use::always},
    {"jmacs", terminal_use::always},
    {"jpico", terminal_use::always},
    {"jstar", terminal_use::always},
    {"rjoe", terminal_use::always},
    {"jupp", terminal_use::always},
    {"hx", terminal_use::always},
    {"helix", terminal_use::always},
    {"vis", terminal_use::always},
    {"mcedit", terminal_use::always},
    {"mg", terminal_use::always},
    {"ne", terminal_use::always},
    {"jed", terminal_use::always},
    {"emacs-nox", terminal_use::always},
    // Debian's own chooser, which ends in $EDITOR, the editor alternative or nano.
    {"sensible-editor", terminal_use::always},
    {"gvim", terminal_use::never},
    {"gview", terminal_use::never},
    {"evim", terminal_use::never},
    {"eview", terminal_use::never},
    {"rgvim", terminal_use::never},
    {"rgview", terminal_use::never},
    {"gvimdiff", terminal_use::never},
    {"emacs", terminal_use::emacs},
    {"emacs-gtk", terminal_use::emacs},
    {"emacs-lucid", terminal_use::emacs},
    {"emacsclient", terminal_use::emacsclient},
};

const editor_rule *find_editor_rule(const char *name)
{
    for (const editor_rule &rule : editor_rules)
        if (strcmp(name, rule.name) == 0)
            return &rule;
    return nullptr;
}

// options ends in nullptr; a null args entry is skipped. With args {"-t", "file"}, emacs's list
// finds no match, while emacsclient's list matches "-t".
bool holds_any(const char *const *args, size_t count, const char *const *options)
{
    for (size_t i = 0; i < count; i++)
        for (const char *const *option = options; *option; option++)
            if (args[i] && strcmp(args[i], *option) == 0)
                return true;
    return false;
}

constexpr const char *emacs_terminal_options[] = {"-nw", "--no-window-system", nullptr};
constexpr const char *emacsclient_terminal_options[] = {"-nw", "-t", "--tty", nullptr};

} // namespace

bool runs_in_terminal(const char *editor_path, const char *const *args, size_t count)
{
    // A name found in the table wins over the real program's, so emacs-nox stays always even if it
    // resolves to an emacs build.
    const editor_rule *rule = by_name_or_real_program(editor_path, find_editor_rule);
    if (!rule)
        return false;
    switch (rule->use) {
    case terminal_use::always:
        return true;
    case terminal_use::never:
        return false;
    case terminal_use::emacs:
        return holds_any(args, count, emacs_terminal_options);
    case terminal_use::emacsclient:
        return holds_any(args, count, emacsclient_terminal_options);
    }
    // Reached only for a value outside the enum; it keeps a return on every path.
    return false;
}
