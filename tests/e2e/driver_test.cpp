/*
 * Drives the host binary end to end through its command line, request framing and parsing, editor
 * lookup, spawning and temporary file handling. For each failure it checks the message on standard
 * error, status 1, and what is left in the temporary directory. Each test fills host_options, runs
 * the host once per case, and compares the host_result it gets back.
 */
#include "host_fixture.hpp"

#include <sys/stat.h>

namespace {

using Driver = host_fixture;

// The command line decides one thing, whether the help is printed: then the
// request stays unread; otherwise every argument is ignored and the edit runs.
TEST_F(Driver, TheCommandLineOnlyAsksForTheHelp)
{
    struct argv_case {
        std::vector<std::string> args;
        bool help;
    };
    // -h and --help count anywhere before a "--", so the fourth case asks for help and the fifth
    // does not. Near misses such as -H, -hx and --helpme are ignored like any other argument.
    const argv_case cases[] = {
        {{"-h"}, true},
        {{"--help"}, true},
        {{"chrome-extension://abc/", "-h"}, true},
        {{"-x", "--help", "--"}, true},
        {{"--", "-h", "--help"}, false},
        {{"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"}, false},
        {{"/usr/lib/mozilla/native-messaging-hosts/zuraze.json", "zuraze@example"}, false},
        {{"--parent-window=0", "-H", "-hx", "--helpme", "-"}, false},
    };
    for (const argv_case &c : cases) {
        std::string shown;
        for (const std::string &arg : c.args)
            shown += "[" + arg + "]";
        host_options options = edit("text", {});
        options.args = c.args;
        host_result run = run_host(options);
        EXPECT_EQ(run.status, 0) << shown << ": " << run.err;
        EXPECT_EQ(run.err, "") << shown;
        if (c.help) {
            // The help goes to standard output outside any frame, and the whole request is left
            // unread in the input.
            EXPECT_EQ(run.stray_output, help_line()) << shown;
            EXPECT_EQ(run.unread_input, options.input) << shown;
        } else {
            EXPECT_EQ(run.stray_output, "") << shown;
            EXPECT_EQ(without_first_look(run.texts(), "text"), std::vector<std::string>{"text"})
                << shown;
            EXPECT_EQ(run.unread_input, "") << shown;
        }
        EXPECT_EQ(left_in_tmp(), std::vector<std::string>()) << shown;
    }
}

// One ending: the bytes on standard input, an editor to put on PATH as the default, and the exact
// standard error wanted.
struct ending_case {
    const char *name;
    std::string input;
    const char *default_editor; // put on PATH when not null
    std::string err;
};

// Every ending before the editor runs: its message, status 1, nothing on
// standard output and nothing left in the temporary directory.
TEST_F(Driver, EveryFailedStageEndsWithItsMessage)
{
    std::string two_bytes("\x05\x00", 2);
    // Seven bytes of frame("hello") are enough for the size but not the whole body.
    std::string short_body = frame("hello").substr(0, 7);
    // Lookup comes before arguments and text: an array with no editor anywhere fails as Editor not
    // found, but with gedit on PATH it gets as far as the arguments. The text key is
    // case-sensitive and must be a string.
    const ending_case cases[] = {
        {"empty input", "", nullptr, "Failed to read request size\n"},
        {"two length bytes", two_bytes, nullptr, "Failed to read request size\n"},
        {"short body", short_body, nullptr, "Failed to read request body\n"},
        {"not JSON", frame("hello"), nullptr, "Failed parsing browser request: hello\n"},
        {"empty body", frame(""), nullptr, "Failed parsing browser request: \n"},
        {"array, no editor", frame("[]"), nullptr, "Editor not found\n"},
        {"array", frame("[]"), "gedit", "Couldn't get editor arguments\n"},
        {"string", frame("\"text\""), "gedit", "Couldn't get editor arguments\n"},
        {"missing editor", frame(R"({"text":"a","editor":"nano"})"), nullptr, "Editor not found\n"},
        {"editor before text", frame(R"({"editor":"nano"})"), nullptr, "Editor not found\n"},
        {"no text", frame(R"({})"), "gedit", "Failed to read 'text' value\n"},
        {"text not a string", frame(R"({"text":7})"), "gedit", "Failed to read 'text' value\n"},
        {"Text", frame(R"({"Text":"a"})"), "gedit", "Failed to read 'text' value\n"},
        {"absent absolute editor", frame(R"({"text":"a","editor":"/no/such/editor"})"), nullptr,
         "Failed to spawn editor process: no such file or directory\n"},
    };
    for (const ending_case &c : cases) {
        // A fresh world for each case, with PATH and TMPDIR alone in the environment, so a default
        // editor from one case cannot reach another.
        scratch_dir world;
        std::string world_bin = world.make_dir("bin");
        std::string world_tmp = world.make_dir("tmp");
        if (c.default_editor)
            world.write_file(std::string("bin/") + c.default_editor, "#!/bin/sh\n", 0755);
        host_options options;
        options.env = {"PATH=" + world_bin, "TMPDIR=" + world_tmp};
        options.input = c.input;
        // Closing input makes the host meet the end of input right after the case's bytes.
        options.close_input = true;
        host_result run = run_host(options);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.frames.size(), 0u) << c.name;
        EXPECT_EQ(run.stray_output, "") << c.name;
        EXPECT_EQ(list_dir(world_tmp), std::vector<std::string>()) << c.name;
    }
}

TEST_F(Driver, AnEditorThatCannotBeExecutedIsReported)
{
    // gedit without execute bits is still taken as the default, and the failure shows at spawn
    // time as permission denied.
    dir.write_file("bin/gedit", "#!/bin/sh\n", 0644);
    host_options options;
    options.env = env();
    options.input = frame(R"({"text":"a"})");
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Failed to spawn editor process: permission denied\n");
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

// The directory goes only once the host waits for its request, so that a
// wrapper (valgrind) that needs TMPDIR to start has started.
TEST_F(Driver, ATemporaryDirectoryThatIsMissingIsReported)
{
    // With no extension the temporary file comes from mkstemp, and with one it comes from
    // mkstemps; each names itself in the message.
    const std::pair<const char *, const char *> cases[] = {
        {"", "mkstemp: Failed to create temporary file: No such file or directory\n"},
        {"txt", "mkstemps: Failed to create temporary file: No such file or directory\n"},
    };
    for (const auto &[ext, message] : cases) {
        // Made again for the second case, since the first one removed it.
        std::string missing = dir.make_dir("missing");
        host_options options = edit("a", {}, ext);
        options.env = {"PATH=" + bin, "TMPDIR=" + missing};
        // Removed only once the host waits for its request, after it has started.
        options.before_input = [&] { rmdir(missing.c_str()); };
        host_result run = run_host(options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(message) + "Failed to open temporary file\n");
        EXPECT_FALSE(path_exists(missing));
    }
}

TEST_F(Driver, ATextThatCannotBeWrittenIsRemoved)
{
    host_options options = edit("text", {});
    // A limit of zero makes writing the text fail with File too large; the file is removed and no
    // frame is sent.
    options.file_size_limit = 0;
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Temporary file is not writable: File too large\n");
    EXPECT_EQ(run.frames.size(), 0u);
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

} // namespace
