#include "host_fixture.hpp"

#include <sstream>

namespace {

// The host never outlives the browser's end of the channel, while a caller
// that writes one request and goes gets the whole edit.
using ConnectionWatch = host_fixture;

// CPU seconds that pid has used, from /proc.
double cpu_seconds(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field && i <= 15; i++)
        if (i == 14 || i == 15)
            ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A script writes one request and closes its end at once: the edit runs to
// the editor's exit as always, and the file goes.
TEST_F(ConnectionWatch, ACallerThatClosesItsInputAtOnceGetsTheWholeEdit)
{
    host_options options = edit("original", {"sleep=1", "write=later", "sleep=0.5"});
    options.close_input = true;
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> texts = without_first_look(run.texts(), "original");
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.front(), "later");
    EXPECT_EQ(texts.back(), "later");
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

// The browser lets go while the editor is open: the host goes at once, with
// status 1, and the editor stays open on the kept file, which gets its later
// save.
TEST_F(ConnectionWatch, WhenTheBrowserLetsGoTheHostEndsAndTheEditorKeepsTheFile)
{
    struct let_go_case {
        const char *name;
        bool close_input;
        bool close_output;
    };
    const let_go_case cases[] = {
        {"input's writer goes", true, false},
        {"output's reader goes", false, true},
        {"both go", true, true},
    };
    for (const let_go_case &c : cases) {
        std::string marks = log + "/marks";
        unlink(marks.c_str());
        host_options options =
            edit("original", {"pid", "sleep=0.5", "write=first", "sleep=1.5", "mark=ready",
                              "sleep=3", "write=later", "mark=saved"});
        options.act_when = marks;
        options.act_close_input = c.close_input;
        options.act_close_output = c.close_output;
        host_result run = run_host(options);
        pid_t editor_process = editor_pid();
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_TRUE(process_runs(editor_process)) << c.name;
        EXPECT_GT(run.acted_at, 0) << c.name;
        std::string kept = kept_file();
        ASSERT_NE(kept, "") << c.name;
        EXPECT_EQ(run.err,
                  "The browser closed the connection; the edited text is kept in " + kept + "\n")
            << c.name;
        if (!c.close_output) {
            EXPECT_EQ(without_first_look(run.texts(), "original"),
                      std::vector<std::string>{"first"})
                << c.name;
        }

        EXPECT_TRUE(wait_for_mark("saved")) << c.name;
        EXPECT_LT(run.exited_at, mark("saved")) << c.name;
        EXPECT_EQ(read_file(kept), "later") << c.name;
        end_editor(editor_process);
        unlink(kept.c_str());
    }
}

// The host watches its input for the writer's going, never for data: a byte
// after the request stays unread, and does not keep the host busy.
TEST_F(ConnectionWatch, AByteAfterTheRequestStaysUnreadAndIdle)
{
    host_options options = edit("text", {"sleep=1", "mark=ready", "sleep=3"});
    options.input += "X";
    options.act_when = log + "/marks";
    double busy = -1;
    options.act_call = [&](int pid) {
        double before = cpu_seconds(pid);
        sleep(2);
        busy = cpu_seconds(pid) - before;
    };
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.unread_input, "X");
    EXPECT_GE(busy, 0);
    EXPECT_LT(busy, 0.5) << "seconds of CPU in 2 s while the editor slept";
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

} // namespace
