/*
 * Tests, against a scratch home, two system data directories and a bin directory alone on PATH,
 * how the default text editor is found: query_default_text_editor runs xdg-mime and takes one
 * identifier from its output, find_desktop_file turns an identifier into the path of an entry
 * across the data directories, and desktop_default_editor joins both into a command. The fixture
 * members are built in declaration order, so the directories exist before the environment points
 * at them. Each test writes the xdg-mime script it needs before it asks.
 */
#include "desktop_default_editor.hpp"

#include "scoped_env.hpp"
#include "scratch_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A home with its own data directory, two system data directories, and a
// bin/ with a stand-in xdg-mime: the whole world of the lookup.
class DesktopDefaultEditor : public ::testing::Test {
  protected:
    scratch_dir dir;
    std::string bin = dir.make_dir("bin");
    std::string home = dir.make_dir("home");
    std::string data_home = dir.make_dir("home/.local/share/applications");
    std::string first = dir.make_dir("first/applications");
    std::string second = dir.make_dir("second/applications");
    scoped_env path_env{"PATH", bin};
    scoped_env home_env{"HOME", home};
    // Left unset so the lookup falls back to HOME's .local/share, which is why data_home is made
    // under home.
    scoped_env data_home_env{"XDG_DATA_HOME", nullptr};
    // The trailing slash on the second directory checks that paths built from it carry no doubled
    // slash: found only strips the root, so a doubled one would show as second//applications.
    scoped_env data_dirs{"XDG_DATA_DIRS", dir.path() + "/first:" + dir.path() + "/second/"};

    // An xdg-mime that runs script (sh) for its answer, and writes its
    // arguments to bin/args.
    void xdg_mime(const std::string &script) const
    {
        dir.write_file("bin/xdg-mime",
                       "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"$@\" > \"${0%/*}/args\"\n" + script +
                           "\n",
                       0755);
    }

    std::string found(const char *id) const
    {
        char *path = find_desktop_file(id);
        std::string shown = path ? path : "<none>";
        free(path);
        std::string root = dir.path() + "/";
        // rfind at position 0 is a prefix test; a path under the scratch directory loses that
        // prefix, so a hit in the first data directory reads "first/applications/gedit.desktop".
        return shown.rfind(root, 0) == 0 ? shown.substr(root.size()) : shown;
    }

    std::string answer() const
    {
        char *id = query_default_text_editor();
        std::string shown = id ? id : "<none>";
        free(id);
        return shown;
    }
};

TEST_F(DesktopDefaultEditor, XdgMimeIsAskedForTextPlainAndItsFirstLineTaken)
{
    // Only the first line counts, with the blanks around it trimmed. Nothing on standard output,
    // an empty line or a nonzero exit gives no answer, even when a name was printed.
    const std::pair<const char *, const char *> cases[] = {
        {"echo org.gnome.TextEditor.desktop", "org.gnome.TextEditor.desktop"},
        {"printf '  gedit.desktop \\t\\r\\n'", "gedit.desktop"},
        {"printf 'first.desktop\\nsecond.desktop\\n'", "first.desktop"},
        {"printf 'no-newline.desktop'", "no-newline.desktop"},
        {"echo mousepad.desktop >&2", "<none>"},
        {"echo", "<none>"},
        {"echo kate.desktop; exit 3", "<none>"},
        {"exec cat", "<none>"}, // standard input is the null device
    };
    for (const auto &[script, wanted] : cases) {
        xdg_mime(script);
        EXPECT_EQ(answer(), wanted) << script;
        // Every case must also have called xdg-mime with exactly these three arguments.
        EXPECT_EQ(read_file(bin + "/args"), "query default text/plain\n");
    }
    // With the script gone PATH holds no xdg-mime, and the query gives nothing.
    unlink((bin + "/xdg-mime").c_str());
    EXPECT_EQ(answer(), "<none>");
}

TEST_F(DesktopDefaultEditor, TheEntryIsFoundByItsDesktopFileId)
{
    dir.write_file("first/applications/gedit.desktop", "");
    dir.write_file("second/applications/gedit.desktop", "");
    dir.write_file("second/applications/kate.desktop", "");
    dir.write_file("home/.local/share/applications/kate.desktop", "");
    dir.make_dir("second/applications/kde/sub");
    dir.write_file("second/applications/kde/kwrite.desktop", "");
    dir.write_file("second/applications/kde/sub/deep-x.desktop", "");
    dir.write_file("second/applications/org.gnome.TextEditor.desktop", "");
    dir.make_dir("first/applications/folder.desktop");
    dir.write_file("second/applications/folder.desktop", "");
    // Earlier directories win: gedit in first beats the one in second, and the data home beats
    // every system directory for kate. A file in a subdirectory answers to its subdirectory names
    // joined by dashes, so kde/sub/deep-x.desktop is kde-sub-deep-x.desktop. A directory named
    // like an entry is passed over for the file in second. Identifiers that hold a slash, start
    // with a dash or are empty match nothing.
    const std::pair<const char *, const char *> cases[] = {
        {"gedit.desktop", "first/applications/gedit.desktop"},
        {"kate.desktop", "home/.local/share/applications/kate.desktop"},
        {"kde-kwrite.desktop", "second/applications/kde/kwrite.desktop"},
        {"kde-sub-deep-x.desktop", "second/applications/kde/sub/deep-x.desktop"},
        {"org.gnome.TextEditor.desktop", "second/applications/org.gnome.TextEditor.desktop"},
        {"folder.desktop", "second/applications/folder.desktop"},
        {"kde/kwrite.desktop", "<none>"},
        {"../applications/gedit.desktop", "<none>"},
        {"missing.desktop", "<none>"},
        {"-kwrite.desktop", "<none>"},
        {"", "<none>"},
    };
    for (const auto &[id, wanted] : cases)
        EXPECT_EQ(found(id), wanted) << id;

    // XDG_DATA_HOME in the place of ~/.local/share; relative directories are
    // left aside; the defaults when XDG_DATA_DIRS is unset.
    dir.write_file("first/applications/only-here.desktop", "");
    scoped_env own_home("XDG_DATA_HOME", dir.path() + "/second");
    // The home's .local/share is no longer searched, so the copy of kate.desktop in second
    // answers.
    EXPECT_EQ(found("kate.desktop"), "second/applications/kate.desktop");
    EXPECT_EQ(found("only-here.desktop"), "first/applications/only-here.desktop");
    // The relative "first" is skipped, and the absolute entry after it still finds the file.
    scoped_env relative("XDG_DATA_DIRS", "first:" + dir.path() + "/first");
    EXPECT_EQ(found("only-here.desktop"), "first/applications/only-here.desktop");
    scoped_env unset("XDG_DATA_DIRS", nullptr);
    // The default directories lie outside the scratch directory, so none of them has the file.
    EXPECT_EQ(found("only-here.desktop"), "<none>");
}

TEST_F(DesktopDefaultEditor, TheCommandOfTheEntryWithItsProgramFound)
{
    dir.write_file("bin/ed", "", 0755);
    dir.write_file("bin/plain", "", 0644);
    xdg_mime("echo my.desktop");
    struct default_case {
        std::string entry; // absent when empty
        std::vector<std::string> words;
        bool terminal;
    };
    // The program is resolved on PATH to its absolute path in bin, the field code is dropped, and
    // an absolute program is kept as written. A missing program, one without execute bits, a
    // hidden entry or no entry at all fails, while NoDisplay does not matter.
    const default_case cases[] = {
        {"[Desktop Entry]\nExec=ed -x %f\n", {bin + "/ed", "-x"}, false},
        {"[Desktop Entry]\nExec=ed %F\nTerminal=true\nNoDisplay=true\n", {bin + "/ed"}, true},
        {"[Desktop Entry]\nExec=" + bin + "/ed %f\n", {bin + "/ed"}, false},
        {"[Desktop Entry]\nExec=missing %f\n", {}, false},
        {"[Desktop Entry]\nExec=plain %f\n", {}, false},
        {"[Desktop Entry]\nExec=ed %f\nHidden=true\n", {}, false},
        {"", {}, false},
    };
    for (const default_case &c : cases) {
        std::string entry = first + "/my.desktop";
        // Clears the last case's entry; for the empty case nothing is written again, so no file is
        // there.
        unlink(entry.c_str());
        if (!c.entry.empty())
            dir.write_file("first/applications/my.desktop", c.entry);
        desktop_command command{};
        bool ok = desktop_default_editor(&command);
        std::vector<std::string> words(command.words, command.words + command.count);
        // Success is expected exactly for the cases that list words.
        EXPECT_EQ(ok, !c.words.empty()) << c.entry;
        EXPECT_EQ(words, c.words) << c.entry;
        EXPECT_EQ(command.terminal, c.terminal) << c.entry;
        // Freed for every case, the failed ones included.
        free_desktop_command(&command);
    }
}

} // namespace
