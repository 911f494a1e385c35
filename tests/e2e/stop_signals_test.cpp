#include "host_fixture.hpp"

#include <csignal>

namespace {

// SIGTERM, SIGHUP and SIGINT while the file exists keep it, say so, and end
// the host as the signal would; the editor is not signalled.
using StopSignals = host_fixture;

TEST_F(StopSignals, AStopSignalKeepsTheFileAndEndsTheHostByThatSignal)
{
    const std::pair<int, const char *> signals[] = {
        {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &[number, name] : signals) {
        std::string marks = log + "/marks";
        unlink(marks.c_str());
        host_options options = edit(
            "original", {"pid", "sleep=1.5", "mark=ready", "sleep=3", "write=later", "mark=saved"});
        options.act_when = marks;
        options.act_signal = number;
        host_result run = run_host(options);
        pid_t editor_process = editor_pid();
        EXPECT_EQ(run.status, 128 + number) << name << ": " << run.err;
        EXPECT_TRUE(process_runs(editor_process)) << name;
        std::string kept = kept_file();
        ASSERT_NE(kept, "") << name;
        EXPECT_EQ(run.err, std::string("Stopped by ") + name + "; the edited text is kept in " +
                               kept + "\n");
        EXPECT_TRUE(wait_for_mark("saved")) << name;
        EXPECT_EQ(read_file(kept), "later") << name;
        end_editor(editor_process);
        unlink(kept.c_str());
    }
}

// Firefox keeps standard output open, unread, until its SIGTERM: a frame
// that waits for that reader gives up on the signal, and the file is kept.
TEST_F(StopSignals, AStopSignalEndsAFrameThatWaitsForAReader)
{
    host_options options =
        edit(std::string(3 << 20, 'z'), {"sleep=0.6", "append=!", "mark=ready", "sleep=5"});
    options.read_delay = 5;
    options.act_when = log + "/marks";
    options.act_call = [](int pid) {
        usleep(800000);
        kill(pid, SIGTERM);
    };
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
    std::string kept = kept_file();
    ASSERT_NE(kept, "");
    std::string line = "Stopped by SIGTERM; the edited text is kept in " + kept + "\n";
    ASSERT_GE(run.err.size(), line.size());
    EXPECT_EQ(run.err.substr(run.err.size() - line.size()), line) << run.err;
    EXPECT_LT(run.exited_at - run.acted_at, 4.0);
    EXPECT_TRUE(read_file(kept) == std::string(3 << 20, 'z') + "!");
}

// The signals are caught before the file is made, so a signal at any moment
// of its making or after leaves it kept and named, and one before it leaves
// none: never a file that no line names. The fault shim sends SIGTERM right
// after the call named, at the very moment.
TEST_F(StopSignals, ASignalAsTheFileIsMadeLeavesItKeptAndNamedOrNeverMade)
{
#ifndef ZURAZE_FAULT_SHIM
    GTEST_SKIP() << "needs the fault shim, which the sanitizers' allocator does not allow";
#else
    struct moment {
        const char *name;
        const char *call; // the shim's call, where and occurrence
        const char *where;
        const char *at;
        const char *ext;
        bool kept;
        bool editor_ran;
        const char *err; // before the line that names the kept file
    };
    const moment moments[] = {
        {"the request's body read", "read", "stdin", "2", "txt", false, false, ""},
        {"the file made", "mkstemps", "host", "1", "txt", true, false, ""},
        {"the file made without an extension", "mkstemp", "host", "1", "", true, false, ""},
        {"the text written", "write", "temp", "1", "txt", true, false, ""},
        {"the file closed", "close", "temp", "1", "txt", true, false, ""},
        // The frame gives up before its first byte: the host is ending.
        {"the file read for the final send", "read", "sent", "1", "txt", true, true,
         "Failed to write response size: Interrupted system call\n"},
    };
    for (const moment &m : moments) {
        host_options options = edit("orig", {"record"}, m.ext);
        options.env.push_back("LD_PRELOAD=" ZURAZE_FAULT_SHIM);
        options.env.push_back(std::string("ZURAZE_FAULT_CALL=") + m.call);
        options.env.push_back(std::string("ZURAZE_FAULT_WHERE=") + m.where);
        options.env.push_back(std::string("ZURAZE_FAULT_AT=") + m.at);
        options.env.push_back("ZURAZE_FAULT_ACTION=terminate");
        host_result run = run_host(options);
        EXPECT_EQ(run.status, 128 + SIGTERM) << m.name << ": " << run.err;
        EXPECT_EQ(run.frames.size(), 0u) << m.name;
        EXPECT_EQ(path_exists(log + "/args"), m.editor_ran) << m.name;
        std::string kept = kept_file();
        if (m.kept) {
            ASSERT_NE(kept, "") << m.name;
            EXPECT_EQ(read_file(kept), "orig") << m.name;
            EXPECT_EQ(run.err,
                      m.err + ("Stopped by SIGTERM; the edited text is kept in " + kept + "\n"))
                << m.name;
            unlink(kept.c_str());
        } else {
            EXPECT_EQ(left_in_tmp(), std::vector<std::string>()) << m.name;
            EXPECT_EQ(run.err, m.err) << m.name;
        }
        unlink((log + "/args").c_str());
    }
#endif
}

} // namespace
