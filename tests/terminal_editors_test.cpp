/*
 * Tests runs_in_terminal, which decides from an editor's path and arguments whether it needs a
 * terminal. The first test goes by the file name and, for emacs and emacsclient, by their options.
 * The second uses symlinks in a scratch directory to show that a link's target decides unless the
 * link's own name is known.
 */
#include "terminal_editors.hpp"

#include "scratch_dir.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool in_terminal(const std::string &path, const std::vector<const char *> &args)
{
    // The count comes from args.size(), so an empty vector passes zero arguments.
    return runs_in_terminal(path.c_str(), args.data(), args.size());
}

TEST(RunsInTerminal, TerminalEditorsByNameAndEmacsByItsOptions)
{
    struct terminal_case {
        const char *path;
        std::vector<const char *> args;
        bool in_terminal;
    };
    // Names must match exactly: a change of case, an added suffix or a trailing slash gives false.
    // For emacs, only -nw or --no-window-system as whole words count, and a null entry among the
    // arguments is passed over. For emacsclient, -nw, -t and --tty count, but --no-window-system
    // does not.
    const terminal_case cases[] = {
        {"/usr/bin/vi", {}, true},
        {"/usr/bin/vim", {"-f"}, true},
        {"/usr/bin/nvim", {}, true},
        {"/usr/bin/nano", {}, true},
        {"nano", {}, true},
        {"/usr/bin/micro", {}, true},
        {"/usr/bin/kak", {}, true},
        {"/usr/bin/joe", {}, true},
        {"/usr/bin/hx", {}, true},
        {"/usr/bin/vis", {}, true},
        {"/usr/bin/mcedit", {}, true},
        {"/usr/bin/emacs-nox", {}, true},
        {"/usr/bin/emacs", {"-nw"}, true},
        {"/usr/bin/emacs", {"-q", "--no-window-system"}, true},
        {"/usr/bin/emacs-gtk", {"-nw"}, true},
        {"/usr/bin/emacs", {}, false},
        {"/usr/bin/emacs", {"-t", "/dev/pts/3"}, false},
        {"/usr/bin/emacs", {"--terminal", "/dev/pts/3"}, false},
        {"/usr/bin/emacs", {"-nwx"}, false},
        {"/usr/bin/emacs", {nullptr, "-nw"}, true},
        {"/usr/bin/emacsclient", {"-nw"}, true},
        {"/usr/bin/emacsclient", {"-t"}, true},
        {"/usr/bin/emacsclient", {"--tty"}, true},
        {"/usr/bin/emacsclient", {"-c"}, false},
        {"/usr/bin/emacsclient", {"--no-window-system"}, false},
        {"/usr/bin/gvim", {}, false},
        {"/usr/bin/gedit", {}, false},
        {"/usr/bin/nvim-qt", {}, false},
        {"/usr/bin/VIM", {}, false},
        {"/usr/bin/vim.sh", {}, false},
        {"/usr/bin/nano/", {}, false},
        {"/opt/vim/bin/editor-of-mine", {}, false},
    };
    for (const terminal_case &c : cases)
        EXPECT_EQ(in_terminal(c.path, c.args), c.in_terminal) << c.path;
}

// Debian's alternatives: vi and editor lead to the chosen editor, and gvim
// to the same vim binary as vim, in which it opens a window of its own.
TEST(RunsInTerminal, KnowsAnEditorByTheRealProgramUnlessItsNameIsKnown)
{
    scratch_dir dir;
    for (const char *name : {"vim.gtk3", "nano", "emacs-gtk", "gedit", "kak-real"})
        dir.write_file(name, "", 0755);
    const std::pair<const char *, const char *> links[] = {
        {"vi", "vim.gtk3"},   {"editor", "nano"},     {"gvim", "vim.gtk3"},
        {"evim", "vim.gtk3"}, {"emacs", "emacs-gtk"}, {"gnome-text-editor", "gedit"},
        {"my-vim", "vi"},     {"kak", "kak-real"},
    };
    for (const auto &[name, target] : links)
        ASSERT_EQ(symlink(target, (dir.path() + "/" + name).c_str()), 0) << name;
    // my-vim leads through vi to vim.gtk3 and counts. gvim and evim point to the same binary but
    // are refused by their own names. kak is known by name although its target is not.
    const std::pair<const char *, bool> cases[] = {
        {"vi", true},    {"editor", true},    {"my-vim", true}, {"vim.gtk3", true},
        {"gvim", false}, {"evim", false},     {"emacs", false}, {"gnome-text-editor", false},
        {"kak", true},   {"kak-real", false},
    };
    for (const auto &[name, wanted] : cases)
        EXPECT_EQ(in_terminal(dir.path() + "/" + name, {}), wanted) << name;
}

} // namespace
