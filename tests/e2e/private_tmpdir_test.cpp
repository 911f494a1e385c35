#include "host_fixture.hpp"

#include <csignal>
#include <sstream>

namespace {

// pluma gets a TMPDIR of its own beside the temporary file, made for it
// alone, and gone after every ending of the edit, whatever pluma left in it.
class PrivateTmpdir : public host_fixture {
  protected:
    // What the scripted editor's "tmpdir" step saw: TMPDIR, and the mode of
    // that directory when it was one.
    std::pair<std::string, std::string> seen_tmpdir() const
    {
        std::istringstream lines(read_file(log + "/tmpdir"));
        std::string path, mode;
        std::getline(lines, path);
        std::getline(lines, mode);
        return {path, mode};
    }

    host_options edit_with(const std::string &name, const std::vector<std::string> &steps) const
    {
        if (!path_exists(bin + "/" + name))
            install_editor(name);
        host_options options;
        options.env = env();
        options.input = frame(edit_request("text", name, steps));
        return options;
    }
};

TEST_F(PrivateTmpdir, PlumaGetsAFreshDirectoryThatGoesWithEveryEnding)
{
    struct ending {
        const char *name;
        std::vector<std::string> steps;
        int status;
        bool close_input; // the browser lets go once the editor has marked "ready"
        int signal;       // sent once the editor has marked "ready"
    };
    // The browser's end closes, or the signal comes, well after the host has
    // begun to watch that end.
    const std::vector<std::string> wait = {"pid",        "tmpdir",  "litter-tmpdir", "sleep=1.5",
                                           "mark=ready", "sleep=4", "mark=done"};
    const ending endings[] = {
        {"a whole edit", {"tmpdir", "litter-tmpdir", "sleep=0.5", "write=saved"}, 0, false, 0},
        {"an editor that leaves at once", {"tmpdir", "litter-tmpdir"}, 0, false, 0},
        {"the browser letting go", wait, 1, true, 0},
        {"a stop signal", wait, 128 + SIGTERM, false, SIGTERM},
    };
    for (const ending &e : endings) {
        std::string marks = log + "/marks";
        unlink(marks.c_str());
        host_options options = edit_with("pluma", e.steps);
        if (e.close_input || e.signal) {
            options.act_when = marks;
            options.act_close_input = e.close_input;
            options.act_signal = e.signal;
        }
        host_result run = run_host(options);
        EXPECT_EQ(run.status, e.status) << e.name << ": " << run.err;

        auto [path, mode] = seen_tmpdir();
        EXPECT_EQ(path.rfind(tmp + "/zuraze_tmpdir_", 0), 0u) << e.name << ": " << path;
        EXPECT_EQ(path.size(), tmp.size() + 1 + 20) << e.name << ": " << path;
        EXPECT_EQ(mode, "700") << e.name;
        EXPECT_FALSE(path_exists(path)) << e.name;
        EXPECT_EQ(run.err.find("private TMPDIR"), std::string::npos) << e.name << ": " << run.err;
        std::vector<std::string> left = left_in_tmp();
        if (e.status == 0) {
            EXPECT_EQ(left, std::vector<std::string>()) << e.name;
        } else {
            // The text is kept; the editor, still open, goes with the test.
            ASSERT_EQ(left.size(), 1u) << e.name;
            EXPECT_EQ(left[0].rfind("zuraze_", 0), 0u) << e.name;
            unlink((tmp + "/" + left[0]).c_str());
            std::string pid = read_file(log + "/pid");
            if (!pid.empty())
                kill(std::stoi(pid), SIGKILL);
        }
    }
}

// Every other editor gets the host's TMPDIR, unchanged.
TEST_F(PrivateTmpdir, OtherEditorsGetTheHostsTmpdir)
{
    for (const char *name : {"gedit", "plumaa", "l3afpad"}) {
        host_result run = run_host(edit_with(name, {"tmpdir", "sleep=0.2"}));
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(seen_tmpdir().first, tmp) << name;
    }
}

} // namespace
