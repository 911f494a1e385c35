#include "command.hpp"
#include "help_words.hpp"
#include "programs.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

const char *const tool_path = "/usr/bin:/bin";

// The tree that cmake --install stages with the prefix /usr.
struct staged_tree {
    scratch_dir stage;
    std::string share = stage.path() + "/usr/share";
    std::string bin = stage.path() + "/usr/bin";

    staged_tree()
    {
        command_result run =
            run_command({ZURAZE_CMAKE_COMMAND, "--install", ZURAZE_BUILD_DIR, "--prefix", "/usr",
                         "--component", "Unspecified"},
                        {"DESTDIR=" + stage.path(), std::string("PATH=") + tool_path});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
};

// Each completion is asked for what follows a command line: the commands
// first, the options for a word that starts with '-', the browsers after the
// command, wherever options stand, nothing but a file after --host, and the
// programs on PATH after --editor.
struct completion_case {
    std::vector<std::string> words; // after the command's name, the last one being completed
    const char *offers;             // "commands", "options", "browsers", "programs"
};
const completion_case completion_cases[] = {
    {{""}, "commands"},
    {{"-"}, "options"},
    {{"--json", ""}, "commands"},
    {{"--host", "/usr/bin/zuraze-host", ""}, "commands"},
    {{"doctor", ""}, "browsers"},
    {{"--json", "doctor", "firefox", ""}, "browsers"},
    {{"install", "--force", ""}, "browsers"},
    {{"install", "-"}, "options"},
    {{"--editor", "gedit", ""}, "commands"},
    {{"doctor", "--editor", "nano", ""}, "browsers"},
    {{"doctor", "--editor", ""}, "programs"},
};

std::set<std::string> expected(const help_lists &help, const std::string &offers)
{
    return offers == "commands"  ? help.commands
           : offers == "options" ? help.options
                                 : help.browsers;
}

std::set<std::string> lines_of(const std::string &text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line.substr(0, line.find('\t'))); // fish adds a description
    return lines;
}

// A shell's command that prints each offered word on a line of its own.
using shell_script = std::string (*)(const staged_tree &, const std::vector<std::string> &);

std::string quoted_words(const std::vector<std::string> &words)
{
    std::string list = "zuraze-host-register";
    for (const std::string &word : words)
        list += " '" + word + "'";
    return list;
}

// bash-completion's own loader finds the file below XDG_DATA_DIRS.
std::string bash_script(const staged_tree &, const std::vector<std::string> &words)
{
    return ". /usr/share/bash-completion/bash_completion\n"
           "__load_completion zuraze-host-register || exit 3\n"
           "COMP_WORDS=(" +
           quoted_words(words) + ")\nCOMP_CWORD=" + std::to_string(words.size()) +
           "\n"
           "function=$(complete -p zuraze-host-register | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p')\n"
           "\"$function\" zuraze-host-register\n"
           "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
}

// zsh finds the function on its fpath; compadd, which only the completion
// system defines, here prints what it is given.
std::string zsh_script(const staged_tree &tree, const std::vector<std::string> &words)
{
    return "fpath=(" + tree.stage.path() + "/usr/" + ZURAZE_ZSH_COMPLETION_DIR +
           " $fpath)\n"
           "autoload -Uz _zuraze-host-register\n"
           "compadd() { [[ $1 == -- ]] && shift; print -l -- \"$@\" }\n"
           "_files() { print FILE }\n"
           "_command_names() { compadd -- ${(k)commands} }\n"
           "words=(" +
           quoted_words(words) + ")\nCURRENT=" + std::to_string(words.size() + 1) +
           "\n_zuraze-host-register\n";
}

std::string fish_script(const staged_tree &tree, const std::vector<std::string> &words)
{
    std::string line = "zuraze-host-register";
    for (const std::string &word : words)
        line += " " + word;
    return "set -p fish_complete_path " + tree.share +
           "/fish/vendor_completions.d\n"
           "complete -C '" +
           line + "'\n";
}

struct shell_row {
    const char *shell;
    const char *package;
    std::vector<std::string> invocation; // the script follows
    shell_script script;
};

TEST(Completion, OffersEveryCommandOptionAndBrowserOfHelp)
{
    staged_tree tree;
    const std::string env_path = "PATH=" + tree.bin + ":" + tool_path;
    command_result help = run_command({tree.bin + "/zuraze-host-register", "--help"}, {env_path});
    ASSERT_EQ(help.status, 0) << help.err;
    const help_lists lists = parse_help(help.out);
    ASSERT_TRUE(lists.browsers.count("microsoft-edge-flatpak")) << help.out;

    const shell_row shells[] = {
        {"bash", "bash-completion", {"/bin/bash", "--norc", "-c"}, bash_script},
        {"zsh", "zsh", {"/usr/bin/zsh", "-f", "-c"}, zsh_script},
        {"fish", "fish", {"/usr/bin/fish", "--no-config", "-c"}, fish_script},
    };
    std::string missing;
    for (const shell_row &shell : shells) {
        SCOPED_TRACE(shell.shell);
        if (find_program(shell.shell, tool_path).empty() ||
            (std::string(shell.shell) == "bash" &&
             !path_exists("/usr/share/bash-completion/bash_completion"))) {
            missing += std::string(" ") + shell.package;
            continue;
        }
        for (const completion_case &c : completion_cases) {
            SCOPED_TRACE(quoted_words(c.words));
            std::vector<std::string> argv = shell.invocation;
            argv.push_back(shell.script(tree, c.words));
            command_result run = run_command(
                argv, {env_path, "XDG_DATA_DIRS=" + tree.share, "HOME=" + tree.stage.path()});
            EXPECT_EQ(run.status, 0) << run.err;
            std::set<std::string> offered = lines_of(run.out);
            if (std::string(c.offers) == "programs") {
                // Every program on PATH, this one among them; no option or
                // browser (the last has no program of its name).
                EXPECT_TRUE(offered.count("zuraze-host-register")) << run.out << run.err;
                EXPECT_FALSE(offered.count("--json")) << run.out;
                EXPECT_FALSE(offered.count("microsoft-edge-flatpak")) << run.out;
            } else {
                EXPECT_EQ(offered, expected(lists, c.offers)) << run.out << run.err;
            }
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << "not installed, so not checked (Debian):" << missing;
}

} // namespace
