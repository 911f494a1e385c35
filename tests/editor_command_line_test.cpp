/*
 * Tests for build_editor_argv and plan_editor_argv, reached through build_for and plan_for, which
 * wrap a bare path in an editor_choice. slots_of turns the returned vector, minus its terminator,
 * into strings, with file_slot standing for the still-empty file slot, so each case can be
 * compared with a plain list. The cases cover the order of the arguments and how request arguments
 * are filtered, the option each handing-off editor gets to stay, pluma's private TMPDIR, and
 * rejected requests. The TerminalEditorArgv fixture covers terminal wrapping, the message when no
 * terminal exists, and user_adds_wait. DISPLAY, WAYLAND_DISPLAY, TERMINAL and PATH are set through
 * scoped_env, so each case sees only the session and programs it names.
 */
#include "editor_command_line.hpp"

#include "scoped_env.hpp"
#include "scratch_dir.hpp"
#include "std_streams.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Placeholder for the file path's slot, which is still null in a built vector; slots_of writes it
// for any null slot before the terminator.
constexpr const char *file_slot = "<file>";

// One case: the request JSON, the editor's path, and the expected slots up to but not including
// the final null terminator.
struct argv_case {
    const char *request;
    const char *editor;
    // The list excludes the terminator, so a case with three slots expects argv.count to be 4.
    std::vector<const char *> slots; // before the terminator; file_slot marks the path's slot
};

// The vector for an editor found by its path alone, as the request's editor
// or a default one is.
editor_argv build_for(const cJSON *request, const char *editor)
{
    // Value-initialised so every other field of editor_choice is zero and only the path takes part
    // in the build.
    editor_choice choice{};
    choice.path = const_cast<char *>(editor);
    return build_editor_argv(request, &choice);
}

// Same choice as build_for, but through plan_editor_argv, which the missing-terminal test shows
// sets the same flags without writing the message to stderr.
editor_argv plan_for(const cJSON *request, const char *editor)
{
    editor_choice choice{};
    choice.path = const_cast<char *>(editor);
    return plan_editor_argv(request, &choice);
}

std::vector<std::string> slots_of(const editor_argv &argv)
{
    std::vector<std::string> slots;
    for (size_t i = 0; i + 1 < argv.count; i++)
        slots.push_back(argv.slots[i] ? argv.slots[i] : file_slot);
    return slots;
}

// Outside a graphical session, so that a terminal editor stays as it is.
struct no_display {
    // Both variables are unset, so neither X nor Wayland counts as a session and terminal editors
    // such as nano would not be wrapped.
    scoped_env display{"DISPLAY", nullptr};
    scoped_env wayland{"WAYLAND_DISPLAY", nullptr};
};

TEST(BuildEditorArgv, EditorThenStringArgumentsThenVimFlagThenFile)
{
    no_display outside;
    // Only string members of "args" are kept, in order; numbers, nulls, nested arrays and objects
    // are dropped. An object's string values count, while a scalar "args" or a differently cased
    // key adds nothing. Shell text passes through untouched. -f follows the arguments for vim,
    // gvim and nvim matched by file name, but not for vi, vim.basic or VIM.
    const argv_case cases[] = {
        {R"({})", "/usr/bin/gvim", {"/usr/bin/gvim", "-f", file_slot}},
        {R"({})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({"args":[]})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({"args":["a"]})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", "a", file_slot}},
        {R"({"args":["-p","+10"]})",
         "/usr/bin/gvim",
         {"/usr/bin/gvim", "-p", "+10", "-f", file_slot}},
        {R"({"args":["a",5,"b"]})", "/usr/bin/ed", {"/usr/bin/ed", "a", "b", file_slot}},
        {R"({"args":{"x":"a","y":1}})", "/e", {"/e", "a", file_slot}},
        {R"({"args":"-n"})", "/e", {"/e", file_slot}},
        {R"({"args":5})", "/e", {"/e", file_slot}},
        {R"({"args":true})", "/e", {"/e", file_slot}},
        {R"({"args":null})", "/e", {"/e", file_slot}},
        {R"({"args":[null,["x"],{"k":"v"},"y"]})", "/e", {"/e", "y", file_slot}},
        {R"j({"args":["", "a b", "'q'", ";", "$(rm -rf x)", "*"]})j",
         "/e",
         {"/e", "", "a b", "'q'", ";", "$(rm -rf x)", "*", file_slot}},
        {R"({"Args":["x"]})", "/e", {"/e", file_slot}},
        {R"({})", "/opt/vim", {"/opt/vim", "-f", file_slot}},
        {R"({})", "/usr/local/bin/nvim", {"/usr/local/bin/nvim", "-f", file_slot}},
        {R"({})", "/usr/bin/vi", {"/usr/bin/vi", file_slot}},
        {R"({})", "/usr/bin/vim.basic", {"/usr/bin/vim.basic", file_slot}},
        {R"({})", "/usr/bin/VIM", {"/usr/bin/VIM", file_slot}},
        {R"({})", "im", {"im", file_slot}},
        {R"({})", "vim", {"vim", "-f", file_slot}},
    };
    for (const argv_case &c : cases) {
        cJSON *request = cJSON_Parse(c.request);
        ASSERT_NE(request, nullptr) << c.request;
        captured_output err(2);
        editor_argv argv = build_for(request, c.editor);
        // "Couldn't" appears only when the request is rejected, as in
        // RejectsARequestThatIsNotAnObject.
        EXPECT_EQ(err.take().find("Couldn't"), std::string::npos) << c.request;
        ASSERT_NE(argv.slots, nullptr) << c.request;
        EXPECT_EQ(argv.count, c.slots.size() + 1) << c.request;
        EXPECT_EQ(slots_of(argv), std::vector<std::string>(c.slots.begin(), c.slots.end()))
            << c.request << " " << c.editor;
        // The file path's slot is always the second to last and is left null for the caller to
        // fill; the last slot is the terminator.
        EXPECT_EQ(argv.file_slot, argv.count - 2) << c.request;
        EXPECT_EQ(argv.slots[argv.count - 2], nullptr) << c.request;
        EXPECT_EQ(argv.slots[argv.count - 1], nullptr) << c.request;
        // Slot 0 must be a copy of the editor string, not the pointer passed in, so the vector
        // owns everything free_editor_argv releases.
        EXPECT_NE(argv.slots[0], c.editor) << "slot 0 is a copy";
        // Only pluma asks for a private TMPDIR, so none of these cases does.
        EXPECT_FALSE(argv.private_tmpdir) << c.editor;
        free_editor_argv(&argv);
        // free_editor_argv clears slots after releasing them.
        EXPECT_EQ(argv.slots, nullptr);
        cJSON_Delete(request);
    }
}

// Programs that hand the file to a window already open, or fork, get their
// option to stay right after the program, where featherpad and nvim-qt read
// it and before a terminal's "--" or command, by the file name of their path.
TEST(BuildEditorArgv, ProgramsThatHandOffAreToldToStayRightAfterTheProgram)
{
    no_display outside;
    // The stay option goes directly after the program, ahead of any "--" or terminal command from
    // args. An exact copy already in args, anywhere, stops the insertion, but a longer option such
    // as --wait=1, a different one, or one nested in an array does not. The match is on the whole,
    // case-sensitive file name of the path, so xgedit, gedit.sh and a path ending in "/" get
    // nothing.
    const argv_case cases[] = {
        {R"({})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({})", "/usr/bin/kate", {"/usr/bin/kate", "--block", file_slot}},
        {R"({})", "/usr/bin/mousepad", {"/usr/bin/mousepad", "--disable-server", file_slot}},
        {R"({})",
         "/usr/bin/gnome-text-editor",
         {"/usr/bin/gnome-text-editor", "--standalone", file_slot}},
        {R"({"args":["+3"]})",
         "/usr/bin/featherpad",
         {"/usr/bin/featherpad", "--standalone", "+3", file_slot}},
        {R"({})", "/usr/bin/geany", {"/usr/bin/geany", "-i", file_slot}},
        {R"({"args":["--"]})",
         "/usr/bin/nvim-qt",
         {"/usr/bin/nvim-qt", "--nofork", "--", file_slot}},
        {R"({})", "gedit", {"gedit", "--wait", file_slot}},
        {R"({"args":["-s","+3"]})",
         "/opt/bin/kate",
         {"/opt/bin/kate", "--block", "-s", "+3", file_slot}},
        // Terminals requested as the editor, the terminal editor in "args".
        {R"({"args":["--","nano"]})",
         "/usr/bin/gnome-terminal",
         {"/usr/bin/gnome-terminal", "--wait", "--", "nano", file_slot}},
        {R"({"args":["-x","nano"]})",
         "/usr/bin/xfce4-terminal",
         {"/usr/bin/xfce4-terminal", "--disable-server", "-x", "nano", file_slot}},
        {R"({"args":["-x","nano"]})",
         "/usr/bin/mate-terminal",
         {"/usr/bin/mate-terminal", "--disable-factory", "-x", "nano", file_slot}},
        {R"({"args":["-e","nano"]})",
         "/usr/bin/lxterminal",
         {"/usr/bin/lxterminal", "--no-remote", "-e", "nano", file_slot}},
        {R"({"args":["-x","nano"]})",
         "/usr/bin/terminator",
         {"/usr/bin/terminator", "-u", "-x", "nano", file_slot}},
        {R"({"args":["-e","nano"]})",
         "/usr/bin/konsole",
         {"/usr/bin/konsole", "--separate", "-e", "nano", file_slot}},
        {R"({"args":["-e","vim"]})", "/usr/bin/xterm", {"/usr/bin/xterm", "-e", "vim", file_slot}},
        // Already asked for, wherever it stands: not twice, and left where it is.
        {R"({"args":["--wait"]})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({"args":["--new-window","--wait"]})",
         "/usr/bin/gedit",
         {"/usr/bin/gedit", "--new-window", "--wait", file_slot}},
        {R"({"args":["-n","--block"]})",
         "/usr/bin/kate",
         {"/usr/bin/kate", "-n", "--block", file_slot}},
        {R"({"args":{"w":"--wait"}})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({"args":["--","--nofork"]})",
         "/usr/bin/nvim-qt",
         {"/usr/bin/nvim-qt", "--", "--nofork", file_slot}},
        // Only the same option counts: another one, or a longer one, does not.
        {R"({"args":["--block"]})",
         "/usr/bin/gedit",
         {"/usr/bin/gedit", "--wait", "--block", file_slot}},
        {R"({"args":["--wait=1"]})",
         "/usr/bin/gedit",
         {"/usr/bin/gedit", "--wait", "--wait=1", file_slot}},
        {R"({"args":[["--wait"]]})", "/usr/bin/gedit", {"/usr/bin/gedit", "--wait", file_slot}},
        {R"({"args":["-s"]})",
         "/usr/bin/featherpad",
         {"/usr/bin/featherpad", "--standalone", "-s", file_slot}},
        // vim's -f stays where it was, before the file.
        {R"({"args":["-p"]})", "/usr/bin/gvim", {"/usr/bin/gvim", "-p", "-f", file_slot}},
        // The whole file name must match.
        {R"({})", "/usr/bin/xgedit", {"/usr/bin/xgedit", file_slot}},
        {R"({})", "/usr/bin/gedit.sh", {"/usr/bin/gedit.sh", file_slot}},
        {R"({})", "/usr/bin/GEDIT", {"/usr/bin/GEDIT", file_slot}},
        {R"({})", "/opt/gedit/bin/editor", {"/opt/gedit/bin/editor", file_slot}},
        {R"({})", "/usr/bin/gedit/", {"/usr/bin/gedit/", file_slot}},
        {R"({})", "/usr/bin/kwrite", {"/usr/bin/kwrite", file_slot}},
        {R"({})", "/usr/bin/l3afpad", {"/usr/bin/l3afpad", file_slot}},
        {R"({})", "/usr/bin/kgx", {"/usr/bin/kgx", file_slot}},
        // Their --wait is the user's to add.
        {R"({})", "/usr/bin/subl", {"/usr/bin/subl", file_slot}},
        {R"({})", "/usr/bin/sublime", {"/usr/bin/sublime", file_slot}},
        {R"({})", "/usr/bin/code", {"/usr/bin/code", file_slot}},
    };
    for (const argv_case &c : cases) {
        cJSON *request = cJSON_Parse(c.request);
        ASSERT_NE(request, nullptr) << c.request;
        editor_argv argv = build_for(request, c.editor);
        ASSERT_NE(argv.slots, nullptr) << c.request;
        EXPECT_EQ(argv.count, c.slots.size() + 1) << c.request << " " << c.editor;
        EXPECT_EQ(slots_of(argv), std::vector<std::string>(c.slots.begin(), c.slots.end()))
            << c.request << " " << c.editor;
        EXPECT_EQ(argv.file_slot, argv.count - 2) << c.editor;
        EXPECT_EQ(argv.slots[argv.count - 1], nullptr) << c.request;
        free_editor_argv(&argv);
        cJSON_Delete(request);
    }
}

// pluma, which has no option to stay, gets a TMPDIR of its own instead.
TEST(BuildEditorArgv, PlumaAloneAsksForAPrivateTmpdir)
{
    // pluma is matched by its whole file name, as with the stay options; xpluma and pluma.sh do
    // not count.
    const std::pair<const char *, bool> cases[] = {
        {"/usr/bin/pluma", true},     {"pluma", true},
        {"/usr/bin/l3afpad", false},  {"/usr/bin/xpluma", false},
        {"/usr/bin/pluma.sh", false},
    };
    cJSON *request = cJSON_Parse("{}");
    for (const auto &[editor, wanted] : cases) {
        editor_argv argv = build_for(request, editor);
        ASSERT_NE(argv.slots, nullptr) << editor;
        EXPECT_EQ(argv.private_tmpdir, wanted) << editor;
        // The build only flags the need; no directory is named yet.
        EXPECT_EQ(argv.tmpdir, nullptr) << editor;
        EXPECT_EQ(slots_of(argv), (std::vector<std::string>{editor, file_slot})) << editor;
        free_editor_argv(&argv);
    }
    cJSON_Delete(request);
}

TEST(BuildEditorArgv, RejectsARequestThatIsNotAnObject)
{
    // Any parsed value that is not an object fails with the same message and null slots.
    for (const char *request : {"[]", "\"text\"", "7", "null"}) {
        cJSON *document = cJSON_Parse(request);
        captured_output err(2);
        editor_argv argv = build_for(document, "/usr/bin/gedit");
        EXPECT_EQ(err.take(), "Couldn't get editor arguments\n") << request;
        EXPECT_EQ(argv.slots, nullptr) << request;
        // free_editor_argv is also called on the failed result, whose slots are null.
        free_editor_argv(&argv);
        cJSON_Delete(document);
    }
}

} // namespace

namespace {

// A terminal editor goes after the terminal's waiting form, its own vector
// whole; without a terminal it is started as it is, and the stage says so.
class TerminalEditorArgv : public ::testing::Test {
  protected:
    // Each test gets a fresh bin directory, and PATH points only there, so only the programs
    // written in SetUp can be found as terminals.
    scratch_dir dir;
    std::string bin = dir.make_dir("bin");
    scoped_env path{"PATH", bin};
    // WAYLAND_DISPLAY stays unset, so DISPLAY alone decides whether a case is in a graphical
    // session.
    scoped_env wayland{"WAYLAND_DISPLAY", nullptr};

    void SetUp() override
    {
        // Empty files with mode 0755 are enough, since lookup only needs an executable of that
        // name and nothing is run.
        for (const char *name : {"xterm", "gnome-terminal", "kgx", "konsole", "nano", "vim"})
            dir.write_file(std::string("bin/") + name, "", 0755);
    }

    // Returns the vector and hands back, through err, whatever the build wrote to stderr.
    editor_argv build(const char *request, const std::string &editor, std::string *err) const
    {
        cJSON *document = cJSON_Parse(request);
        captured_output captured(2);
        editor_argv argv = build_for(document, editor.c_str());
        *err = captured.take();
        cJSON_Delete(document);
        return argv;
    }
};

TEST_F(TerminalEditorArgv, TheEditorsWholeVectorFollowsTheTerminalsForm)
{
    struct wrap_case {
        const char *terminal;
        const char *request;
        const char *editor;
        std::vector<std::string> slots; // "BIN/" stands for the fixture's bin/
        bool alone;
    };
    // kgx takes "--" with no waiting option and is marked alone. Each editor keeps its own vector
    // whole after the terminal's form, vim's -f included, and an absolute editor path such as
    // /usr/bin/emacs is used as given.
    const wrap_case cases[] = {
        {"xterm", "{}", "nano", {"BIN/xterm", "-e", "BIN/nano", file_slot}, false},
        {"gnome-terminal",
         R"({"args":["+3","a b"]})",
         "nano",
         {"BIN/gnome-terminal", "--wait", "--", "BIN/nano", "+3", "a b", file_slot},
         false},
        {"konsole",
         R"({"args":["-p"]})",
         "vim",
         {"BIN/konsole", "--separate", "-e", "BIN/vim", "-p", "-f", file_slot},
         false},
        {"kgx", "{}", "nano", {"BIN/kgx", "--", "BIN/nano", file_slot}, true},
        {"xterm",
         R"({"args":["-nw"]})",
         "/usr/bin/emacs",
         {"BIN/xterm", "-e", "/usr/bin/emacs", "-nw", file_slot},
         false},
    };
    for (const wrap_case &c : cases) {
        scoped_env display("DISPLAY", ":5");
        scoped_env terminal("TERMINAL", c.terminal);
        // Bare names are resolved to the fixture's bin, because editor_slot must point at exactly
        // this string.
        std::string editor = c.editor[0] == '/' ? c.editor : bin + "/" + c.editor;
        std::string err;
        editor_argv argv = build(c.request, editor, &err);
        EXPECT_EQ(err, "") << c.terminal;
        ASSERT_NE(argv.slots, nullptr);
        std::vector<std::string> wanted;
        for (const std::string &slot : c.slots)
            wanted.push_back(slot.rfind("BIN/", 0) == 0 ? bin + slot.substr(3) : slot);
        EXPECT_EQ(slots_of(argv), wanted) << c.terminal;
        EXPECT_EQ(argv.file_slot, argv.count - 2) << c.terminal;
        // editor_slot indexes the editor within the wrapped vector; for the gnome-terminal case
        // that is 3, after the terminal, "--wait" and "--".
        EXPECT_EQ(argv.slots[argv.editor_slot], editor) << c.terminal;
        EXPECT_EQ(argv.terminal_waits_only_alone, c.alone) << c.terminal;
        EXPECT_FALSE(argv.terminal_missing) << c.terminal;
        free_editor_argv(&argv);
    }
}

TEST_F(TerminalEditorArgv, WithoutATerminalTheEditorStartsAsItIsAndTheStageSaysSo)
{
    struct missing_case {
        const char *display;
        const char *path;
    };
    std::string no_terminals = dir.make_dir("empty");
    // An unset DISPLAY and an empty one both mean no session, and the third case has a session but
    // a PATH with no terminal.
    const missing_case cases[] = {
        {nullptr, nullptr}, // no graphical session, terminals or not
        {"", nullptr},
        {":5", no_terminals.c_str()}, // a session, but no terminal
    };
    for (const missing_case &c : cases) {
        scoped_env display("DISPLAY", c.display);
        scoped_env terminal("TERMINAL", nullptr);
        std::unique_ptr<scoped_env> other_path;
        // The PATH override exists only for the case that sets one and is destroyed at the end of
        // that iteration.
        if (c.path)
            other_path = std::make_unique<scoped_env>("PATH", c.path);
        std::string editor = bin + "/nano";
        std::string err;
        editor_argv argv = build("{}", editor, &err);
        EXPECT_EQ(err, "The editor " + editor +
                           " runs in a terminal, but no terminal window could be opened for it; "
                           "TERMINAL names the terminal program to use (see zuraze-host(1))\n");
        EXPECT_EQ(slots_of(argv), (std::vector<std::string>{editor, file_slot}));
        EXPECT_TRUE(argv.terminal_missing);
        // Unwrapped, the editor is slot 0.
        EXPECT_EQ(argv.editor_slot, 0u);
        free_editor_argv(&argv);

        // The plan alone says nothing.
        cJSON *document = cJSON_Parse("{}");
        captured_output quiet(2);
        // argv is reused after the free above, which left its slots null.
        argv = plan_for(document, editor.c_str());
        EXPECT_EQ(quiet.take(), "");
        EXPECT_TRUE(argv.terminal_missing);
        free_editor_argv(&argv);
        cJSON_Delete(document);
    }
}

// What doctor tells the user to add.
TEST_F(TerminalEditorArgv, TheUserAddsWaitToTheEditorsThatTakeIt)
{
    // user_adds_wait stays true until args already hold --wait or -w; "-n" alone does not count.
    const std::pair<const char *, bool> cases[] = {
        {R"({})", true},
        {R"({"args":["-n"]})", true},
        {R"({"args":["--wait"]})", false},
        {R"({"args":["-n","-w"]})", false},
    };
    for (const char *editor : {"/usr/bin/code", "/usr/bin/codium", "/opt/bin/subl",
                               "/usr/bin/sublime", "/usr/bin/zed"}) {
        for (const auto &[request, wanted] : cases) {
            std::string err;
            editor_argv argv = build(request, editor, &err);
            EXPECT_EQ(argv.user_adds_wait, wanted) << editor << " " << request;
            EXPECT_EQ(err, "");
            free_editor_argv(&argv);
        }
    }
    std::string err;
    // gedit gets --wait from the builder itself, so the user has nothing to add.
    editor_argv argv = build("{}", "/usr/bin/gedit", &err);
    EXPECT_FALSE(argv.user_adds_wait);
    free_editor_argv(&argv);
}

} // namespace
