/*
 * Runs the host end to end with a requested editor that is not installed, so the run falls back to
 * VISUAL, EDITOR and then the desktop's default editor. default_env points XDG_DATA_HOME at the
 * run's data directory and XDG_DATA_DIRS at a directory that is never made, so only the entries a
 * test writes are seen. xdg_mime writes the script the host queries and entry writes the entry it
 * names. Each test installs its editors and writes both before edit_without_editor starts the
 * host, then reads what the started program recorded.
 */
#include "host_fixture.hpp"

#include <csignal>

namespace {

// When neither the requested editor nor a default one is found: the user's
// VISUAL or EDITOR, then the desktop's default text editor, which xdg-mime
// names and a desktop entry describes. Here xdg-mime is a stand-in on PATH
// and the entry lives in the run's own XDG_DATA_HOME.
class DesktopDefault : public host_fixture {
  protected:
    // Made as a member, so the directory exists before any entry is written; XDG_DATA_HOME points
    // at its parent.
    std::string data = dir.make_dir("data/applications");
    // Linked as bin/xterm by the terminal tests; the tests read its arguments, each ending in a
    // NUL, from terminal-args in the log directory.
    const std::string terminal = ZURAZE_TEST_EDITORS_DIR "/scripted-terminal";

    std::vector<std::string> default_env() const
    {
        std::vector<std::string> vars = env();
        vars.emplace_back("XDG_DATA_HOME=" + dir.path() + "/data");
        // The "none" directory is never made, so no system entry can answer.
        vars.emplace_back("XDG_DATA_DIRS=" + dir.path() + "/none");
        return vars;
    }

    void xdg_mime(const std::string &script) const
    {
        // This script records no arguments; PATH is reset so its own commands come from the
        // system.
        dir.write_file("bin/xdg-mime", "#!/bin/sh\nPATH=/usr/bin:/bin\n" + script + "\n", 0755);
    }

    void entry(const std::string &name, const std::string &text) const
    {
        dir.write_file("data/applications/" + name, text);
    }

    host_result edit_without_editor(const std::vector<std::string> &vars,
                                    const std::vector<std::string> &args) const
    {
        host_options options;
        options.env = vars;
        // "missing-editor" is never installed, which sends the host through its fallbacks; args
        // are the request's editor arguments.
        options.input = frame(edit_request("text", "missing-editor", args));
        return run_host(options);
    }
};

TEST_F(DesktopDefault, TheDesktopsEditorRunsAsItsEntrySays)
{
    install_editor("my-editor");
    xdg_mime("echo my-editor.desktop");
    entry("my-editor.desktop", "[Desktop Entry]\nType=Application\nName=Mine\n"
                               "Exec=my-editor --opt %U --after\nNoDisplay=true\n"
                               "[Desktop Action new]\nExec=my-editor --new-window\n");
    // The scripted editor takes its last argument for the file: it only
    // records here.
    host_result run = edit_without_editor(default_env(), {"record"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> args = recorded_args();
    // Five words: the resolved program, --opt, the request's record in place of %U, the temporary
    // file, and --after, which stays after the file as the Exec line has it. The action group's
    // Exec and NoDisplay play no part.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 3),
              (std::vector<std::string>{bin + "/my-editor", "--opt", "record"}));
    // The file sits in the run's temporary directory under the zuraze_ prefix.
    EXPECT_EQ(args[3].rfind(tmp + "/zuraze_", 0), 0u) << args[3];
    EXPECT_EQ(args[4], "--after");
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

// Terminal=true: inside the terminal, like a terminal editor by name.
TEST_F(DesktopDefault, ATerminalEntryRunsInATerminal)
{
    install_editor("term-editor");
    ASSERT_EQ(symlink(terminal.c_str(), (bin + "/xterm").c_str()), 0);
    xdg_mime("echo term.desktop");
    entry("term.desktop", "[Desktop Entry]\nExec=term-editor %F\nTerminal=true\n");
    std::vector<std::string> vars = default_env();
    // With DISPLAY set, the terminal entry is run through bin/xterm.
    vars.emplace_back("DISPLAY=:99");
    host_result run = edit_without_editor(vars, {"record", "write=saved"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> editor_args = recorded_args();
    // The terminal gets -e and then exactly the editor's own command line.
    std::vector<std::string> wanted = {bin + "/xterm", "-e"};
    wanted.insert(wanted.end(), editor_args.begin(), editor_args.end());
    std::string bytes = read_file(log + "/terminal-args");
    std::vector<std::string> terminal_args;
    // Splits the recorded bytes at each NUL; a last piece with no NUL after it is dropped.
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1)
        terminal_args.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(terminal_args, wanted);
    EXPECT_EQ(editor_args.at(0), bin + "/term-editor");
}

// A Flatpak application's entry runs as written, the file between its @@.
TEST_F(DesktopDefault, AFlatpakEntryForwardsTheFile)
{
    // This flatpak records $0 and its arguments, each ending in a NUL, into flatpak-args.
    dir.write_file("bin/flatpak",
                   "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$ZURAZE_TEST_DIR/flatpak-args\"\n",
                   0755);
    xdg_mime("echo org.example.Editor.desktop");
    entry("org.example.Editor.desktop",
          read_file(std::string(ZURAZE_TEST_EDITORS_DIR) +
                    "/../desktop-entries/org.example.Editor.flatpak.desktop"));
    // Stops early if the sample entry could not be read.
    ASSERT_NE(read_file(data + "/org.example.Editor.desktop"), "");
    // The entry's program is /usr/bin/flatpak; this machine may lack it.
    std::string exec_program = "/usr/bin/flatpak";
    std::string text = read_file(data + "/org.example.Editor.desktop");
    // Every /usr/bin/flatpak becomes the bare flatpak, which PATH resolves to bin/flatpak, so $0
    // in the script is bin + "/flatpak".
    for (size_t at; (at = text.find(exec_program)) != std::string::npos;)
        text.replace(at, exec_program.size(), "flatpak");
    entry("org.example.Editor.desktop", text);

    host_result run = edit_without_editor(default_env(), {"-x"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string bytes = read_file(log + "/flatpak-args");
    std::vector<std::string> args;
    for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
         start = end + 1)
        args.push_back(bytes.substr(start, end - start));
    // Eleven words: the nine up to the first @@, with the request's -x placed just before it, then
    // the temporary file and the closing @@.
    ASSERT_EQ(args.size(), 11u) << bytes;
    EXPECT_EQ(std::vector<std::string>(args.begin(), args.begin() + 9),
              (std::vector<std::string>{bin + "/flatpak", "run", "--branch=stable", "--arch=x86_64",
                                        "--command=example-editor", "--file-forwarding",
                                        "org.example.Editor", "-x", "@@"}));
    EXPECT_EQ(args[9].rfind(tmp + "/zuraze_", 0), 0u);
    EXPECT_EQ(args[10], "@@");
}

// An xdg-mime that hangs is ended, with what it started, after 3 s, and the
// run ends as one without any editor.
TEST_F(DesktopDefault, AnXdgMimeThatHangsIsEndedAfterThreeSeconds)
{
    install_editor("my-editor");
    entry("my-editor.desktop", "[Desktop Entry]\nExec=my-editor %f\n");
    // The script blocks on a background sleep of 60 s and records that sleep's pid, so the test
    // can check that the child was ended too.
    xdg_mime("sleep 60 &\necho $! > \"$ZURAZE_TEST_DIR/sleep-pid\"\nwait\necho my-editor.desktop");
    host_result run = edit_without_editor(default_env(), {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Editor not found\n");
    // At least 2.9 s shows the three-second limit was waited out, and well under 60 s shows the
    // sleep did not run to its end.
    double took = run.exited_at - run.started_at;
    EXPECT_GE(took, 2.9);
    EXPECT_LT(took, 20.0);
    std::string pid = read_file(log + "/sleep-pid");
    ASSERT_NE(pid, "");
    bool ended = false;
    // Polls up to 200 times at 50 ms, about 10 s, for the sleep to go.
    for (int i = 0; i < 200 && !ended; i++) {
        ended = !process_runs(std::stoi(pid));
        if (!ended)
            usleep(50000);
    }
    EXPECT_TRUE(ended);
    // Leaves no sleep running when the check failed.
    if (!ended)
        kill(std::stoi(pid), SIGKILL);
}

TEST_F(DesktopDefault, NothingToUseEndsWithEditorNotFound)
{
    install_editor("my-editor");
    struct unusable_case {
        const char *name;
        const char *xdg_mime; // null: none on PATH
        const char *entry;
    };
    // Each stage of the fallback fails on its own here: no program, empty or failed output, an
    // unknown identifier, an entry that is refused, and a program missing from PATH all end the
    // same way.
    const unusable_case cases[] = {
        {"no xdg-mime", nullptr, "[Desktop Entry]\nExec=my-editor %f\n"},
        {"no answer", "exit 0", "[Desktop Entry]\nExec=my-editor %f\n"},
        {"a failed query", "echo my.desktop; exit 4", "[Desktop Entry]\nExec=my-editor %f\n"},
        {"no such entry", "echo other.desktop", "[Desktop Entry]\nExec=my-editor %f\n"},
        {"a hidden entry", "echo my.desktop", "[Desktop Entry]\nExec=my-editor %f\nHidden=true\n"},
        {"an unknown field code", "echo my.desktop", "[Desktop Entry]\nExec=my-editor %z\n"},
        {"no Exec=", "echo my.desktop", "[Desktop Entry]\nName=x\n"},
        {"a program not found", "echo my.desktop", "[Desktop Entry]\nExec=gone %f\n"},
    };
    for (const unusable_case &c : cases) {
        // Removed each time, so the first case really has no xdg-mime and a later case never runs
        // an earlier script.
        unlink((bin + "/xdg-mime").c_str());
        if (c.xdg_mime)
            xdg_mime(c.xdg_mime);
        // Rewritten every case, so each text replaces the one before.
        entry("my.desktop", c.entry);
        host_result run = edit_without_editor(default_env(), {});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, "Editor not found\n") << c.name;
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>()) << c.name;
    }
}

// The user's VISUAL, then EDITOR, before the desktop's default; a terminal
// editor named there gets its terminal.
TEST_F(DesktopDefault, VisualAndEditorComeFirst)
{
    install_editor("visual-editor");
    install_editor("nano");
    ASSERT_EQ(symlink(terminal.c_str(), (bin + "/xterm").c_str()), 0);
    xdg_mime("echo my-editor.desktop");
    struct environment_case {
        std::vector<std::string> vars;
        std::vector<std::string> started; // before the request's arguments
    };
    // VISUAL is split on blanks, and the double space gives no empty word. A VISUAL program not on
    // PATH falls through to EDITOR, and nano with DISPLAY set is started inside xterm -e.
    const environment_case cases[] = {
        {{"VISUAL=visual-editor -a  -b", "EDITOR=nano"}, {bin + "/visual-editor", "-a", "-b"}},
        {{"VISUAL=gone", "EDITOR=visual-editor"}, {bin + "/visual-editor"}},
        {{"EDITOR=nano", "DISPLAY=:99"}, {bin + "/xterm", "-e", bin + "/nano"}},
    };
    for (const environment_case &c : cases) {
        std::vector<std::string> vars = default_env();
        vars.insert(vars.end(), c.vars.begin(), c.vars.end());
        host_result run = edit_without_editor(vars, {"record"});
        EXPECT_EQ(run.status, 0) << c.vars[0] << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.vars[0];
        // Programs started through xterm are read from the terminal's record, the others from the
        // editor's.
        std::string bytes =
            read_file(log + (c.started[0] == bin + "/xterm" ? "/terminal-args" : "/args"));
        std::vector<std::string> args;
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1)
            args.push_back(bytes.substr(start, end - start));
        // Two words follow the started ones: the request's record and the temporary file.
        ASSERT_EQ(args.size(), c.started.size() + 2) << c.vars[0];
        EXPECT_EQ(std::vector<std::string>(args.begin(), args.end() - 2), c.started) << c.vars[0];
        EXPECT_EQ(args[args.size() - 2], "record");
    }
}

} // namespace
