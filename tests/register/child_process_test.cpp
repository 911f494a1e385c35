#include "child_process.hpp"

#include <gtest/gtest.h>

namespace {

// Programs run side by side, each with its own output, status and input; one
// that outlives the limit is killed and reaped, even while a child of its own
// holds its output open.
TEST(ChildProcess, RunsSideBySideUnderALimit)
{
    child_run echo, fails, reads, hangs, orphaned;
    echo.argv = {"/bin/sh", "-c", "echo out; echo err >&2"};
    fails.argv = {"/bin/sh", "-c", "exit 3"};
    reads.argv = {"/bin/sh", "-c", "head -c 5; sleep 0.2; echo done"};
    reads.has_input = true;
    reads.input = "12345";
    hangs.argv = {"/bin/sh", "-c", "kill -STOP $$"};
    orphaned.argv = {"/bin/sh", "-c", "sleep 3 & echo started; exit 0"};
    run_children({&echo, &fails, &reads, &hangs, &orphaned}, 3);

    EXPECT_EQ(echo.out, "out\n");
    EXPECT_EQ(echo.err, "err\n");
    EXPECT_EQ(echo.status, 0);
    EXPECT_EQ(fails.status, 3);
    EXPECT_EQ(reads.out, "12345done\n");
    EXPECT_TRUE(hangs.timed_out);
    EXPECT_EQ(hangs.status, 128 + 9);
    EXPECT_FALSE(orphaned.timed_out) << "waited for the child's own child";
    EXPECT_EQ(orphaned.out, "started\n");
    for (const child_run *run : {&echo, &fails, &reads, &hangs, &orphaned})
        EXPECT_TRUE(run->started);

    child_run missing;
    missing.argv = {"/nonexistent/program"};
    missing.dir = "/";
    run_children({&missing}, 3);
    EXPECT_EQ(missing.status, 127);
}

} // namespace
