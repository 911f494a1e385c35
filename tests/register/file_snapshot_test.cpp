/*
 * Tests read_file_snapshot at its edges. A regular file is read whole up to the byte limit, and a
 * larger one is refused with the limit named. A path that does not exist is missing, and anything
 * else is failed, with the reason in why.
 */
#include "file_snapshot.hpp"

#include "scratch_dir.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t small_limit = 10;

struct snapshot {
    snapshot_result result;
    std::string content;
    std::string why;
};

snapshot take(const std::string &path, size_t limit = small_limit)
{
    // Starts as failed so that only read_file_snapshot's return sets the result.
    snapshot taken{snapshot_result::failed, "", ""};
    taken.result = read_file_snapshot(path, limit, taken.content, taken.why);
    return taken;
}

TEST(ReadFileSnapshot, ReadsARegularFileWholeUpToTheLimit)
{
    scratch_dir scratch;
    for (const std::string &content :
         {std::string(), std::string("a\0b\n", 4), std::string(small_limit, 'x')}) {
        snapshot taken = take(scratch.write_file("file", content));
        EXPECT_EQ(taken.result, snapshot_result::read);
        EXPECT_EQ(taken.content, content);
    }

    snapshot over = take(scratch.write_file("file", std::string(small_limit + 1, 'x')));
    EXPECT_EQ(over.result, snapshot_result::failed);
    EXPECT_EQ(over.why, "is larger than 10 bytes; not read");
    over = take(scratch.path() + "/file", 0);
    EXPECT_EQ(over.why, "is larger than 0 bytes; not read");
    // 3 * 1024 * 1024 is named "3 MiB", while a limit of 10 stays in bytes.
    scratch.write_file("big", std::string(3 * 1024 * 1024 + 1, 'x'));
    over = take(scratch.path() + "/big", 3 * 1024 * 1024);
    EXPECT_EQ(over.why, "is larger than 3 MiB; not read");
}

TEST(ReadFileSnapshot, TellsAMissingFileFromOneThatCannotBeRead)
{
    scratch_dir scratch;
    std::string file = scratch.write_file("file", "x");
    EXPECT_EQ(take(scratch.path() + "/missing").result, snapshot_result::missing);
    // A path below a regular file cannot exist, so it counts as missing, not failed.
    EXPECT_EQ(take(file + "/below").result, snapshot_result::missing);

    std::string fifo = scratch.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // A directory, a FIFO with no writer and the endless /dev/zero must all be refused by type,
    // not read.
    for (const std::string &path : {scratch.path(), fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        snapshot taken = take(path);
        EXPECT_EQ(taken.result, snapshot_result::failed);
        EXPECT_EQ(taken.why, "is not a regular file");
    }

    // Root reads whatever the mode says.
    if (geteuid() != 0) {
        // Mode 0 removes every permission, and the reason carries the system's error text.
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        snapshot taken = take(file);
        EXPECT_EQ(taken.result, snapshot_result::failed);
        EXPECT_EQ(taken.why, "cannot be read: Permission denied");
    }
}

} // namespace
