#include "real_program.hpp"

#include "private_tmpdir.hpp"
#include "scratch_dir.hpp"
#include "stay_options.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// A tree as Debian lays it out: programs in bin/, some reached through the
// alternatives in alternatives/, others through a package's own links.
class RealProgram : public ::testing::Test {
  protected:
    scratch_dir dir;
    std::string bin = dir.make_dir("bin");
    std::string alternatives = dir.make_dir("alternatives");

    void program(const std::string &name) const
    {
        dir.write_file("bin/" + name, "", 0755);
    }
    // bin/name -> target, relative or absolute as given.
    void link(const std::string &name, const std::string &target) const
    {
        ASSERT_EQ(symlink(target.c_str(), (bin + "/" + name).c_str()), 0) << name;
    }
    // bin/name -> alternatives/name -> bin/target, as update-alternatives makes it.
    void alternative(const std::string &name, const std::string &target) const
    {
        std::string choice = alternatives + "/" + name;
        ASSERT_EQ(symlink((bin + "/" + target).c_str(), choice.c_str()), 0) << name;
        link(name, choice);
    }

    void SetUp() override
    {
        for (const char *name :
             {"vim.gtk3", "vim.basic", "vim.tiny", "vim.nox", "nano", "urxvt", "featherpad",
              "gnome-text-editor", "gedit", "kate", "pluma", "terminator", "xfce4-terminal",
              "xfce4-terminal.wrapper", "lonely.wrapper", "code", ".basic", "vim.basic.nox",
              "gnome-terminal.sh"})
            program(name);
        alternative("vi", "vim.gtk3");
        alternative("vim", "vim.basic");
        alternative("editor", "nano");
        alternative("x-terminal-emulator", "terminator");
        alternative("xfce-alt", "xfce4-terminal.wrapper");
        link("rxvt", "urxvt");
        link("fpad", "featherpad");
        link("gted", "gnome-text-editor");
        link("my-kate", bin + "/kate");
        link("gnome-text-editor-link", "gedit");
        link("mate-pluma", "pluma");
        link("vscode", "code");
        link("hop", "rxvt"); // two links in a row
        link("loop-a", "loop-b");
        link("loop-b", "loop-a");
        link("dangling", "missing");
    }
};

std::string name_of(const std::string &path, size_t size = NAME_MAX + 1)
{
    char name[NAME_MAX + 1];
    return real_program_name(path.c_str(), name, size) ? name : "<none>";
}

std::string path_of(const std::string &path)
{
    char resolved[PATH_MAX];
    return real_program_path(path.c_str(), resolved, sizeof resolved) ? resolved : "<none>";
}

TEST_F(RealProgram, FollowsEveryLinkAndDropsDebiansSuffixes)
{
    const std::pair<const char *, const char *> cases[] = {
        {"vi", "vim"},
        {"vim", "vim"},
        {"vim.gtk3", "vim"},
        {"vim.tiny", "vim"},
        {"vim.nox", "vim"},
        {"editor", "nano"},
        {"nano", "nano"},
        {"rxvt", "urxvt"},
        {"hop", "urxvt"},
        {"fpad", "featherpad"},
        {"my-kate", "kate"},
        {"x-terminal-emulator", "terminator"},
        {"xfce-alt", "xfce4-terminal"},
        {"lonely.wrapper", "lonely"},
        // Only one suffix, only at the end, and never the whole name.
        {"vim.basic.nox", "vim.basic"},
        {".basic", ".basic"},
        {"gnome-terminal.sh", "gnome-terminal.sh"},
        // Nothing to resolve.
        {"loop-a", "<none>"},
        {"dangling", "<none>"},
        {"absent", "<none>"},
    };
    for (const auto &[name, real] : cases)
        EXPECT_EQ(name_of(bin + "/" + name), real) << name;
}

TEST_F(RealProgram, ANameThatDoesNotFitIsNotGiven)
{
    EXPECT_EQ(name_of(bin + "/vi", 4), "vim" + std::string());
    EXPECT_EQ(name_of(bin + "/vi", 3), "<none>");
    EXPECT_EQ(name_of(bin + "/editor", 4), "<none>");
}

// A wrapper's program, when it is there, is the program to run.
TEST_F(RealProgram, ThePathIsTheTargetWithoutAWrappersSuffixWhenThatExists)
{
    const std::pair<const char *, std::string> cases[] = {
        {"x-terminal-emulator", bin + "/terminator"},
        {"xfce-alt", bin + "/xfce4-terminal"},
        {"xfce4-terminal.wrapper", bin + "/xfce4-terminal"},
        {"lonely.wrapper", bin + "/lonely.wrapper"},
        // Other suffixes name the program itself, whatever is beside it.
        {"vi", bin + "/vim.gtk3"},
        {"vim.tiny", bin + "/vim.tiny"},
        {"hop", bin + "/urxvt"},
        {"loop-a", "<none>"},
        {"absent", "<none>"},
    };
    for (const auto &[name, path] : cases)
        EXPECT_EQ(path_of(bin + "/" + name), path) << name;
}

// The rules look at the name that was used first, then at the real program.
TEST_F(RealProgram, TheRulesKnowAProgramByItsNameOrItsRealProgram)
{
    struct rule_case {
        const char *name;
        const char *stay;
        bool private_tmpdir;
        bool user_wait;
    };
    const rule_case cases[] = {
        {"fpad", "--standalone", false, false},
        {"gted", "--standalone", false, false},
        {"my-kate", "--block", false, false},
        {"x-terminal-emulator", "-u", false, false},
        {"xfce-alt", "--disable-server", false, false},
        {"mate-pluma", nullptr, true, false},
        {"vscode", nullptr, false, true},
        {"gnome-text-editor-link", "--wait", false, false},
        {"vi", nullptr, false, false},
        {"absent", nullptr, false, false},
    };
    for (const rule_case &c : cases) {
        std::string path = bin + "/" + c.name;
        const char *stay = stay_option(path.c_str());
        EXPECT_STREQ(stay, c.stay) << c.name;
        EXPECT_EQ(needs_private_tmpdir(path.c_str()), c.private_tmpdir) << c.name;
        EXPECT_EQ(user_adds_wait(path.c_str()), c.user_wait) << c.name;
    }
    // A link with a name that a rule knows keeps that name's rule, as
    // gnome-text-editor does where Debian points it at gedit.
    std::string named = dir.path() + "/gnome-text-editor";
    ASSERT_EQ(symlink((bin + "/gedit").c_str(), named.c_str()), 0);
    EXPECT_STREQ(stay_option(named.c_str()), "--standalone");
}

TEST(FileNameOf, IsWhatFollowsTheLastSlash)
{
    EXPECT_STREQ(file_name_of("/usr/bin/vim"), "vim");
    EXPECT_STREQ(file_name_of("vim"), "vim");
    EXPECT_STREQ(file_name_of("bin/vim"), "vim");
    EXPECT_STREQ(file_name_of("/usr/bin/"), "");
}

} // namespace
