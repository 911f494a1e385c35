/*
 * Each test runs the host once through run_host, with options built by the fixture: a request
 * frame naming the scripted editor, whose steps act on the temporary file. It then checks what
 * came back: the frames on standard output, the exit status, standard error, what the editor
 * recorded under log/, and what is left in TMPDIR. Together the tests show the text going to the
 * editor and back unchanged, the editor chosen and its arguments, and what the editor does not get
 * to keep: the host's output and the browser's descriptors.
 */
#include "host_fixture.hpp"

#include <sys/stat.h>

namespace {

using Edit = host_fixture;

TEST_F(Edit, TheTextComesBackByteForByte)
{
    // The cases cover empty, multibyte UTF-8, characters that JSON must escape, control bytes and
    // CR LF, and a 300001-byte text.
    const std::string texts[] = {
        "",
        "plain",
        "Grüße, 日本語, emoji 🙂, combining é",
        "quotes \" and \\ backslashes \\\" and /slashes/",
        "controls \x01\x02\x1f\x7f and \t tabs \r\n line ends\n\n",
        std::string(300000, 'y') + "\n",
    };
    for (const std::string &text : texts) {
        host_result run = run_host(edit(text, {}));
        ASSERT_EQ(run.status, 0) << run.err;
        // No step touches the file, so the only frame is the final send.
        ASSERT_EQ(run.frames.size(), 1u);
        EXPECT_TRUE(run.texts()[0] == text) << text.substr(0, 60);
        // The reply's body must equal the request's own encoding, so escaping matches byte for
        // byte.
        EXPECT_EQ(run.frames[0].body, edit_request(text));
    }
}

TEST_F(Edit, ArgumentsExtensionAndEnvironmentReachTheEditorUnchanged)
{
    const std::vector<std::string> steps = {
        "record", "a b", "", "'quoted'", "semi;colon", "$(touch injected)", "*", "--"};
    host_result run = run_host(edit("text", steps, "md"));
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::string> args = recorded_args();
    // The recorded list is the editor's path, the eight steps, then the file: ten entries.
    ASSERT_EQ(args.size(), steps.size() + 2);
    EXPECT_EQ(args.front(), editor);
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end() - 1), steps);
    const std::string &file = args.back();
    // The file lies in TMPDIR, named with the zuraze_ prefix and the requested extension.
    EXPECT_EQ(file.rfind(tmp + "/zuraze_", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 3), ".md");
    char *cwd = getcwd(nullptr, 0);
    EXPECT_EQ(read_file(log + "/cwd"), std::string(cwd) + "\n");
    free(cwd);
    // The file would exist only if a shell had expanded "$(touch injected)".
    EXPECT_FALSE(path_exists("injected"));
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

TEST_F(Edit, AVimFamilyEditorIsToldToStayInTheForeground)
{
    install_editor("gvim");
    install_editor("gedit");
    host_options options;
    options.env = env();
    // The request names no editor, so the host chooses; gvim is expected, with "-f" after the
    // request's own arguments and before the file.
    options.input = frame(R"({"text":"t","args":["record","-p"]})");
    host_result run = run_host(options);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> args = recorded_args();
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], bin + "/gvim");
    EXPECT_EQ(args[1], "record");
    EXPECT_EQ(args[2], "-p");
    EXPECT_EQ(args[3], "-f");
}

TEST_F(Edit, TheFirstDefaultEditorOnPathIsStarted)
{
    install_editor("leafpad");
    install_editor("kate");
    install_editor("gedit");
    host_options options;
    options.env = env();
    // nano is not in bin/. gedit is expected, although leafpad and kate were installed before it,
    // so installation order does not decide.
    options.input = frame(R"({"text":"t","editor":"nano","args":["record"]})");
    host_result run = run_host(options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(recorded_args().empty());
    EXPECT_EQ(recorded_args()[0], bin + "/gedit");
}

// No final send; and the editor left at once, but with nothing left to be
// unchanged, no notice of it either.
TEST_F(Edit, AnEditorThatRemovesTheFileEndsWithStatusOne)
{
    host_result run = run_host(edit("text", {"delete"}));
    EXPECT_EQ(run.status, 1);
    // The first line is the host's own message; the second is what unlink reported.
    EXPECT_EQ(run.err, "Temporary file was not found after editor exited\n"
                       "unlink: No such file or directory\n");
    EXPECT_EQ(run.early_exit_notice, "");
    EXPECT_EQ(run.frames.size(), 0u);
}

// The editor outlives the first poll, by a margin that a busy machine keeps.
TEST_F(Edit, WhatTheEditorPrintsNeverReachesTheHostsOutput)
{
    host_result run = run_host(edit("text", {"say=EDITOR-NOISE", "sleep=0.8", "say=MORE-NOISE"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.stray_output, "");
    // A polling build also sends its first look, which still holds "text".
    EXPECT_EQ(run.texts(), std::vector<std::string>(polling_build ? 2 : 1, "text"));
    EXPECT_EQ(run.err.find("NOISE"), std::string::npos) << run.err;
}

// A child the editor leaves behind must not hold the browser's descriptors:
// the browser watches one of them to notice that the host has gone.
TEST_F(Edit, TheEditorInheritsNoneOfTheBrowsersDescriptors)
{
    // The editor's "background" step leaves a child running after the editor exits.
    host_options options = edit("text", {"background=8"});
    options.descriptor_3 = true;
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.texts(), std::vector<std::string>{"text"});
    EXPECT_GT(run.descriptor_3_closed_at, 0);
    // Descriptor 3 closing within 4 s of the host's exit shows that the leftover child never held
    // it.
    EXPECT_LT(run.descriptor_3_closed_at - run.exited_at, 4.0);
}

// The editor's exit interrupts the host while a large frame waits for a slow
// reader; the frame must still go out whole.
TEST_F(Edit, ALargeFrameInterruptedBySignalsStaysWhole)
{
    std::string text(3 << 20, 'z');
    host_options options = edit(text, {"sleep=0.6", "append=!", "sleep=0.6"});
    // The reader waits 3 s before reading, so the 3 MiB frame blocks while the editor's exit
    // arrives.
    options.read_delay = 3;
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.stray_output.size(), 0u);
    std::vector<std::string> texts = run.texts();
    ASSERT_GE(texts.size(), 2u);
    // The last frame must be the appended text, complete.
    EXPECT_TRUE(texts.back() == text + "!");
}

} // namespace
