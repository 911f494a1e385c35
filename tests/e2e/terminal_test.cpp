#include "host_fixture.hpp"

#include <regex>
#include <sys/stat.h>

namespace {

// Terminal editors, requested by their plain name, run inside a terminal
// that waits: here a stand-in that records how it was started and runs the
// command it was given.
class Terminal : public host_fixture {
  protected:
    const std::string terminal = ZURAZE_TEST_EDITORS_DIR "/scripted-terminal";

    std::vector<std::string> graphical_env(const char *terminal_variable = nullptr) const
    {
        std::vector<std::string> vars = env();
        vars.emplace_back("DISPLAY=:99");
        if (terminal_variable)
            vars.emplace_back(std::string("TERMINAL=") + terminal_variable);
        return vars;
    }

    void link_terminal(const std::string &name) const
    {
        ASSERT_EQ(symlink(terminal.c_str(), (bin + "/" + name).c_str()), 0) << name;
    }
    // A copy, so that it is the real program behind a link.
    void copy_terminal(const std::string &name) const
    {
        dir.write_file("bin/" + name, read_file(terminal), 0755);
    }
    void alternative(const std::string &target) const
    {
        std::string choice = dir.make_dir("alternatives") + "/x-terminal-emulator";
        ASSERT_EQ(symlink((bin + "/" + target).c_str(), choice.c_str()), 0);
        ASSERT_EQ(symlink(choice.c_str(), (bin + "/x-terminal-emulator").c_str()), 0);
    }

    std::vector<std::string> terminal_args() const
    {
        std::string bytes = read_file(log + "/terminal-args");
        std::vector<std::string> args;
        size_t start = 0;
        for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        return args;
    }

    host_result edit_in_terminal(const std::vector<std::string> &vars, const std::string &name,
                                 const std::vector<std::string> &steps) const
    {
        host_options options;
        options.env = vars;
        options.input = frame(edit_request("text", name, steps));
        return run_host(options);
    }
};

// The terminal, its form, then the editor's whole argument vector as
// separate arguments, never through a shell; every save reaches the page.
TEST_F(Terminal, EachTerminalRunsTheEditorsWholeVectorAfterItsForm)
{
    install_editor("nano");
    const std::vector<std::string> steps = {"record", "a b", "$(touch x) *", "write=saved"};
    const std::pair<const char *, std::vector<std::string>> forms[] = {
        {"gnome-terminal", {"--wait", "--"}},
        {"konsole", {"--separate", "-e"}},
        {"xfce4-terminal", {"--disable-server", "-x"}},
        {"mate-terminal", {"--disable-factory", "-x"}},
        {"qterminal", {"-e"}},
        {"lxterminal", {"--no-remote", "-e"}},
        {"kitty", {}},
        {"alacritty", {"-e"}},
        {"terminator", {"-u", "-x"}},
        {"urxvt", {"-e"}},
        {"st", {"-e"}},
        {"xterm", {"-e"}},
    };
    for (const auto &[name, form] : forms) {
        link_terminal(name);
        host_result run = edit_in_terminal(graphical_env(name), "nano", steps);
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "") << name;
        EXPECT_EQ(run.early_exit_notice, "") << name;
        EXPECT_EQ(run.texts().back(), "saved") << name;

        std::vector<std::string> editor_argv = recorded_args();
        ASSERT_EQ(editor_argv.size(), steps.size() + 2) << name;
        EXPECT_EQ(editor_argv[0], bin + "/nano");
        EXPECT_EQ(std::vector<std::string>(editor_argv.begin() + 1, editor_argv.end() - 1), steps);
        std::vector<std::string> wanted = {bin + "/" + name};
        wanted.insert(wanted.end(), form.begin(), form.end());
        wanted.insert(wanted.end(), editor_argv.begin(), editor_argv.end());
        EXPECT_EQ(terminal_args(), wanted) << name;
        EXPECT_FALSE(path_exists(log + "/x")) << name;
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>()) << name;
    }
}

// Debian's x-terminal-emulator: a known terminal's own program and form,
// past its wrapper; one the host has no form for, as the alternative with -e.
TEST_F(Terminal, XTerminalEmulatorRunsTheRealProgramOrItselfWithE)
{
    install_editor("vi");
    struct alternative_case {
        const char *target;
        std::vector<std::string> copies;
        std::vector<std::string> started; // the terminal and its form; bin/ prefixed to the first
    };
    const alternative_case cases[] = {
        {"xfce4-terminal.wrapper",
         {"xfce4-terminal.wrapper", "xfce4-terminal"},
         {"xfce4-terminal", "--disable-server", "-x"}},
        {"lxterm", {"lxterm"}, {"x-terminal-emulator", "-e"}},
    };
    for (const alternative_case &c : cases) {
        for (const std::string &name : c.copies)
            copy_terminal(name);
        alternative(c.target);
        host_result run = edit_in_terminal(graphical_env(), "vi", {"record", "write=saved"});
        EXPECT_EQ(run.status, 0) << c.target << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.target;
        std::vector<std::string> wanted = c.started;
        wanted[0] = bin + "/" + wanted[0];
        std::vector<std::string> editor_argv = recorded_args();
        wanted.insert(wanted.end(), editor_argv.begin(), editor_argv.end());
        EXPECT_EQ(terminal_args(), wanted) << c.target;
        EXPECT_EQ(editor_argv.at(0), bin + "/vi");
        for (const std::string &name : c.copies)
            unlink((bin + "/" + name).c_str());
        unlink((bin + "/x-terminal-emulator").c_str());
        unlink((dir.path() + "/alternatives/x-terminal-emulator").c_str());
    }
}

// No graphical session, or no terminal: the editor runs as it always has,
// and the host says why it shows nothing.
TEST_F(Terminal, WithoutATerminalTheEditorRunsAsItIsWithAMessage)
{
    install_editor("nano");
    link_terminal("xterm");
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"no graphical session", env()},
        {"no terminal found", graphical_env()},
    };
    for (const auto &[name, vars] : cases) {
        if (std::string(name) == "no terminal found")
            unlink((bin + "/xterm").c_str());
        unlink((log + "/terminal-args").c_str());
        host_result run = edit_in_terminal(vars, "nano", {"record", "write=saved"});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "The editor " + bin +
                               "/nano runs in a terminal, but no terminal window could be opened "
                               "for it; TERMINAL names the terminal program to use (see "
                               "zuraze-host(1))\n")
            << name;
        EXPECT_EQ(recorded_args().at(0), bin + "/nano") << name;
        EXPECT_FALSE(path_exists(log + "/terminal-args")) << name;
        EXPECT_EQ(run.texts().back(), "saved") << name;
    }
}

// A terminal that hands its window off returns at once: the notice names the
// terminal, and kgx, which cannot be made to wait, gets one more line.
TEST_F(Terminal, AnEditThatEndsAtOnceNamesTheTerminal)
{
    install_editor("nano");
    for (const char *name : {"xterm", "kgx"}) {
        link_terminal(name);
        std::vector<std::string> vars = graphical_env(name);
        vars.emplace_back("ZURAZE_TERMINAL_HANDS_OFF=1");
        host_result run = edit_in_terminal(vars, "nano", {"write=never"});
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        ASSERT_FALSE(run.texts().empty()) << name;
        EXPECT_EQ(run.texts().back(), "text") << name;
        EXPECT_TRUE(std::regex_match(run.early_exit_notice,
                                     std::regex("The editor " + bin + "/" + name +
                                                " exited [0-9]+ ms after it started[^]*")))
            << name << ": " << run.early_exit_notice;
        std::string kgx_line = "kgx cannot be made to wait while another of its windows is open; "
                               "close its other windows, or choose another editor\n";
        EXPECT_EQ(run.err, std::string(name) == "kgx" ? kgx_line : "") << name;
    }
}

} // namespace
