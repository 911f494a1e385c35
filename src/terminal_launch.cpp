#include "terminal_launch.hpp"

#include "editor_lookup.hpp"
#include "real_program.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

enum class waiting {
    always,
    only_alone, // kgx: returns at once while another of its windows is open
    never,      // tilix, urxvtc: hand every window to a server
};

constexpr size_t longest_form = 2;

// Each form was measured with the real terminal, another of its windows
// already open; the options come right after the program, before the
// command, after which they would be taken as the command's.
struct terminal_rule {
    const char *name;
    const char *form[longest_form + 1];
    waiting waits;
    bool wayland_only; // foot cannot start on X11
    bool listed;       // in the fixed list, in this order
};

constexpr terminal_rule terminal_rules[] = {
    {"gnome-terminal", {"--wait", "--", nullptr}, waiting::always, false, true},
    {"konsole", {"--separate", "-e", nullptr}, waiting::always, false, true},
    {"xfce4-terminal", {"--disable-server", "-x", nullptr}, waiting::always, false, true},
    {"mate-terminal", {"--disable-factory", "-x", nullptr}, waiting::always, false, true},
    {"qterminal", {"-e", nullptr, nullptr}, waiting::always, false, true},
    {"lxterminal", {"--no-remote", "-e", nullptr}, waiting::always, false, true},
    {"kitty", {nullptr, nullptr, nullptr}, waiting::always, false, true},
    {"alacritty", {"-e", nullptr, nullptr}, waiting::always, false, true},
    {"foot", {nullptr, nullptr, nullptr}, waiting::always, true, true},
    {"terminator", {"-u", "-x", nullptr}, waiting::always, false, true},
    {"urxvt", {"-e", nullptr, nullptr}, waiting::always, false, true},
    {"st", {"-e", nullptr, nullptr}, waiting::always, false, true},
    {"xterm", {"-e", nullptr, nullptr}, waiting::always, false, true},
    {"kgx", {"--", nullptr, nullptr}, waiting::only_alone, false, false},
    {"tilix", {nullptr, nullptr, nullptr}, waiting::never, false, false},
    {"urxvtc", {nullptr, nullptr, nullptr}, waiting::never, false, false},
};

// Debian's policy for every x-terminal-emulator: -e and the command's words.
constexpr const char *const policy_form[] = {"-e", nullptr};

const terminal_rule *find_terminal_rule(const char *name)
{
    for (const terminal_rule &rule : terminal_rules)
        if (strcmp(name, rule.name) == 0)
            return &rule;
    return nullptr;
}

bool is_set(const char *name)
{
    const char *value = getenv(name);
    return value && value[0] != '\0';
}

bool usable(const terminal_rule *rule)
{
    return rule->waits != waiting::never && (!rule->wayland_only || is_set("WAYLAND_DISPLAY"));
}

size_t count_form(const char *const *form)
{
    size_t count = 0;
    while (form[count])
        count++;
    return count;
}

terminal_choice with_form(char *path, const char *const *form, bool waits_only_alone)
{
    return {path, form, count_form(form), waits_only_alone};
}

terminal_choice with_rule(char *path, const terminal_rule *rule)
{
    return with_form(path, rule->form, rule->waits == waiting::only_alone);
}

// What the program at found runs as: its own name's rule with found as it is;
// else its real program's rule with the real program's path, which passes a
// wrapper by; rule null when neither is known. Gives path null when found
// has no usable rule, or memory runs out; *rule tells which.
char *terminal_program(const char *found, const terminal_rule **rule)
{
    *rule = find_terminal_rule(file_name_of(found));
    if (*rule)
        return strdup(found);
    char real_name[NAME_MAX + 1];
    char real_path[PATH_MAX];
    if (!real_program_name(found, real_name, sizeof real_name))
        return nullptr;
    *rule = find_terminal_rule(real_name);
    if (!*rule || !real_program_path(found, real_path, sizeof real_path))
        return nullptr;
    return strdup(real_path);
}

// The terminal found on PATH (owned) as its rule runs it: a program with no
// rule gets the -e form on found; one whose rule it cannot use gives none.
terminal_choice as_its_rule_runs(char *found)
{
    const terminal_rule *rule = nullptr;
    char *path = terminal_program(found, &rule);
    if (!rule) {
        free(path);
        return with_form(found, policy_form, false);
    }
    free(found);
    if (path && usable(rule))
        return with_rule(path, rule);
    free(path);
    return {};
}

// TERMINAL: the user's own choice, kgx included; an unknown program gets -e.
terminal_choice from_terminal_variable()
{
    const char *name = getenv("TERMINAL");
    if (!name || name[0] == '\0')
        return {};
    char *found = find_program_on_path(name);
    return found ? as_its_rule_runs(found) : terminal_choice{};
}

// x-terminal-emulator, with kgx there kept in *put_off for the last step.
terminal_choice from_alternative(terminal_choice *put_off)
{
    char *found = find_program_on_path("x-terminal-emulator");
    if (!found)
        return {};
    terminal_choice choice = as_its_rule_runs(found);
    if (choice.waits_only_alone) {
        *put_off = choice;
        return {};
    }
    return choice;
}

terminal_choice from_fixed_list()
{
    for (const terminal_rule &rule : terminal_rules) {
        if (!rule.listed || !usable(&rule))
            continue;
        char *found = find_program_on_path(rule.name);
        if (found)
            return with_rule(found, &rule);
    }
    return {};
}

terminal_choice last_resort()
{
    const terminal_rule *kgx = find_terminal_rule("kgx");
    char *found = find_program_on_path(kgx->name);
    return found ? with_rule(found, kgx) : terminal_choice{};
}

} // namespace

bool graphical_session()
{
    return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY");
}

terminal_choice choose_terminal()
{
    terminal_choice choice = from_terminal_variable();
    if (choice.path)
        return choice;
    terminal_choice put_off{};
    choice = from_alternative(&put_off);
    if (!choice.path)
        choice = from_fixed_list();
    if (!choice.path)
        choice = put_off.path ? put_off : last_resort();
    else
        free_terminal_choice(&put_off);
    return choice;
}

void free_terminal_choice(terminal_choice *choice)
{
    free(choice->path);
    *choice = terminal_choice{};
}
