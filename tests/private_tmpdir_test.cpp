/*
 * Tests the editor's private temporary directory. make_private_tmpdir creates a fresh owner-only
 * directory under a given parent and returns a string the caller frees, or null with one line on
 * standard error. environment_with_tmpdir builds an array copying the process environment, drops
 * every TMPDIR entry and appends the new TMPDIR last. remove_private_tmpdir deletes the directory
 * and everything in it without following links, and reports a failure on standard error. Each test
 * captures descriptor 2 so those messages can be compared exactly.
 */
#include "private_tmpdir.hpp"

#include "scoped_env.hpp"
#include "scratch_dir.hpp"
#include "std_streams.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The test reads the live environment directly to build the expected entries independently of the
// code under test.
extern char **environ;

namespace {

// Copies a null-terminated string array into a vector, so two environments can be compared entry
// by entry and in order.
std::vector<std::string> entries_of(char **env)
{
    std::vector<std::string> entries;
    for (char **entry = env; *entry; entry++)
        entries.emplace_back(*entry);
    return entries;
}

TEST(PrivateTmpdir, MadeFreshAndOwnerOnlyInTheGivenDirectory)
{
    scratch_dir dir;
    captured_output err(2);
    char *first = make_private_tmpdir(dir.path().c_str());
    char *second = make_private_tmpdir(dir.path().c_str());
    EXPECT_EQ(err.take(), "");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two calls with the same parent must not reuse a name.
    EXPECT_STRNE(first, second);
    for (const char *path : {first, second}) {
        std::string made = path;
        EXPECT_EQ(made.rfind(dir.path() + "/zuraze_tmpdir_", 0), 0u) << made;
        // The prefix "/zuraze_tmpdir_" is 15 characters, so 21 leaves exactly 6 characters of
        // random suffix after it.
        EXPECT_EQ(made.size(), dir.path().size() + 21) << made;
        struct stat info;
        ASSERT_EQ(stat(path, &info), 0) << made;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
        // Only the permission bits are compared, so the file type bits in st_mode do not disturb
        // the check.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    free(first);
    free(second);
}

TEST(PrivateTmpdir, ADirectoryThatCannotHoldItIsReported)
{
    scratch_dir dir;
    captured_output err(2);
    // The parent does not exist, so creation fails and the system error text becomes part of the
    // message.
    char *made = make_private_tmpdir((dir.path() + "/missing").c_str());
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(err.take(),
              "Failed to create the editor's private TMPDIR: No such file or directory\n");
}

// TMPDIR replaced or added; every other variable as it was, in its order.
TEST(PrivateTmpdir, TheEnvironmentIsTheHostsWithTmpdirSetForTheEditor)
{
    // Covers TMPDIR set elsewhere, set but empty, and unset; each must end with the same single
    // TMPDIR entry.
    const char *cases[] = {"/somewhere/else", "", nullptr};
    for (const char *host_tmpdir : cases) {
        scoped_env tmpdir("TMPDIR", host_tmpdir);
        scoped_env other("ZURAZE_TEST_OTHER", "a=b");
        // A variable whose name only starts with TMPDIR must be kept, because the expected list
        // drops only entries beginning with "TMPDIR=".
        scoped_env similar("TMPDIRS", "kept");
        char **env = environment_with_tmpdir("/tmp/zuraze_tmpdir_abcdef");
        ASSERT_NE(env, nullptr);
        std::vector<std::string> entries = entries_of(env);
        std::vector<std::string> expected;
        for (char **entry = environ; *entry; entry++)
            if (std::string(*entry).rfind("TMPDIR=", 0) != 0)
                expected.emplace_back(*entry);
        // The new TMPDIR is expected last, after every kept entry in its original order.
        expected.emplace_back("TMPDIR=/tmp/zuraze_tmpdir_abcdef");
        EXPECT_EQ(entries, expected) << (host_tmpdir ? host_tmpdir : "unset");
        free(env);
    }
}

// Whatever pluma left, and without following a link out of the directory.
TEST(PrivateTmpdir, RemovedWithEverythingInItButWhatLinksPointTo)
{
    scratch_dir dir;
    dir.make_dir("outside");
    std::string outside = dir.write_file("outside/keep", "kept");
    std::string inner = dir.make_dir("inner/nested/deeper");
    // make_dir returned the deepest directory, so inner is reset to the top of the tree being
    // removed.
    inner = dir.path() + "/inner";
    dir.write_file("inner/pluma.user.0", "");
    // A FIFO inside the tree checks that removal unlinks special files instead of treating them as
    // regular ones.
    ASSERT_EQ(mkfifo((inner + "/fifo").c_str(), 0600), 0);
    dir.write_file("inner/nested/deeper/file", "x");
    // A link to a directory outside the tree; the unchanged outside/keep file shows that the link
    // itself was removed and not followed.
    ASSERT_EQ(symlink((dir.path() + "/outside").c_str(), (inner + "/link").c_str()), 0);
    captured_output err(2);
    remove_private_tmpdir(inner.c_str());
    // A null path must be a silent no-op, which the empty stderr check confirms.
    remove_private_tmpdir(nullptr);
    EXPECT_EQ(err.take(), "");
    EXPECT_FALSE(path_exists(inner));
    EXPECT_EQ(read_file(outside), "kept");
}

TEST(PrivateTmpdir, AFailedRemovalIsReported)
{
    scratch_dir dir;
    std::string gone = dir.path() + "/gone";
    captured_output err(2);
    // Removing a path that never existed must report the path and the system error text.
    remove_private_tmpdir(gone.c_str());
    EXPECT_EQ(err.take(), "Failed to remove the editor's private TMPDIR " + gone +
                              ": No such file or directory\n");
}

} // namespace
