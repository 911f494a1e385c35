#include "host_fixture.hpp"

#include <sys/stat.h>

namespace {

// The options that keep editors in the foreground reach the program that
// runs, right after it, found by the name used or by the real program behind
// the links; the program is started by the path that was found.
class StayOptions : public host_fixture {
  protected:
    // A copy of the scripted editor under name in bin/, so that it is the
    // real program of the links made to it.
    void copy_editor(const std::string &name) const
    {
        dir.write_file("bin/" + name, read_file(editor), 0755);
    }
    void link(const std::string &name, const std::string &target) const
    {
        ASSERT_EQ(symlink(target.c_str(), (bin + "/" + name).c_str()), 0) << name;
    }
};

TEST_F(StayOptions, TheRealProgramsOptionComesRightAfterThePathFound)
{
    copy_editor("featherpad");
    copy_editor("gedit");
    copy_editor("vim.gtk3");
    link("fpad", "featherpad");
    link("gnome-text-editor", "gedit"); // as Debian links it while only gedit is there
    link("my-editor", bin + "/fpad");
    link("gvim", "vim.gtk3");

    struct stay_case {
        const char *requested;
        std::vector<std::string> args;
        std::vector<std::string> recorded; // after the path; the file last
    };
    const stay_case cases[] = {
        {"fpad", {"record"}, {"--standalone", "record"}},
        {"my-editor", {"record"}, {"--standalone", "record"}},
        {"gnome-text-editor", {"record"}, {"--standalone", "record"}},
        {"gedit", {"record", "--wait"}, {"record", "--wait"}},
        {"gvim", {"record"}, {"record", "-f"}},
    };
    for (const stay_case &c : cases) {
        host_options options;
        options.env = env();
        options.input = frame(edit_request("text", c.requested, c.args));
        host_result run = run_host(options);
        EXPECT_EQ(run.status, 0) << c.requested << ": " << run.err;
        std::vector<std::string> recorded = recorded_args();
        ASSERT_EQ(recorded.size(), c.recorded.size() + 2) << c.requested;
        EXPECT_EQ(recorded.front(), bin + "/" + c.requested);
        EXPECT_EQ(std::vector<std::string>(recorded.begin() + 1, recorded.end() - 1), c.recorded)
            << c.requested;
        EXPECT_EQ(recorded.back().rfind(tmp + "/zuraze_", 0), 0u) << c.requested;
    }
}

} // namespace
