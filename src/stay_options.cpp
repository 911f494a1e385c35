#include "stay_options.hpp"

#include "real_program.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct stay_rule {
    const char *name;
    const char *option;
};

// Each was checked with the real program, a window of it already open: the
// option must come right after the program, because featherpad reads
// --standalone only as its first argument and nvim-qt and the terminals
// ignore theirs after a "--" or their command. mousepad's option starts a
// separate instance, which then stays; the terminals' are their forms that
// wait for the command.
constexpr stay_rule stay_rules[] = {
    {"gedit", "--wait"},
    {"kate", "--block"},
    {"mousepad", "--disable-server"},
    {"gnome-text-editor", "--standalone"},
    {"featherpad", "--standalone"},
    {"geany", "-i"},
    {"nvim-qt", "--nofork"},
    {"gnome-terminal", "--wait"},
    {"xfce4-terminal", "--disable-server"},
    {"mate-terminal", "--disable-factory"},
    {"lxterminal", "--no-remote"},
    {"terminator", "-u"},
    {"konsole", "--separate"},
};

// Installed from outside Debian, so no test can run them.
constexpr const char *user_wait_names[] = {"code", "codium", "subl", "sublime", "zed"};

const stay_rule *find_stay_rule(const char *name)
{
    for (const stay_rule &rule : stay_rules)
        if (strcmp(name, rule.name) == 0)
            return &rule;
    return nullptr;
}

bool is_user_wait_name(const char *name)
{
    return std::any_of(std::begin(user_wait_names), std::end(user_wait_names),
                       [name](const char *known) { return strcmp(name, known) == 0; });
}

} // namespace

const char *stay_option(const char *program_path)
{
    const stay_rule *rule = by_name_or_real_program(program_path, find_stay_rule);
    return rule ? rule->option : nullptr;
}

bool user_adds_wait(const char *program_path)
{
    return by_name_or_real_program(program_path, is_user_wait_name);
}
