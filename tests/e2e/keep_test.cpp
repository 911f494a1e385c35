#include "host_fixture.hpp"

#include <algorithm>

namespace {

// The host keeps the file, and names it, whenever the page did not get the
// last save as it is. Its other reasons to keep it are the connection watch's
// and the stop signals' (connection_watch_test.cpp, stop_signals_test.cpp).
using Keep = host_fixture;

TEST_F(Keep, AFinalSaveThatThePageCannotGetAsItIsIsKept)
{
    struct final_case {
        const char *name;
        std::string step;
        std::string file; // what the file holds
        std::string sent; // the frame's text
        std::string line; // {path} stands for the file's path
    };
    const final_case cases[] = {
        {"NUL byte", "bytes=before\\000after", std::string("before\0after", 12), "before",
         "The edited text holds a NUL byte, so the page got only what precedes it; the whole "
         "text is kept in {path}\n"},
        {"Latin-1", "bytes=caf\\351 cr\\350me", "caf\xE9 cr\xE8me", "caf\xE9 cr\xE8me",
         "The edited text holds bytes that are not UTF-8, which the browser replaces; the "
         "original is kept in {path}\n"},
        {"NUL after Latin-1", "bytes=caf\\351\\000more", std::string("caf\xE9\0more", 9), "caf\xE9",
         "The edited text holds a NUL byte, so the page got only what precedes it; the whole "
         "text is kept in {path}\n"},
    };
    for (const final_case &c : cases) {
        host_result run = run_host(edit("original", {c.step}));
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.texts(), std::vector<std::string>{c.sent}) << c.name;
        std::string kept = kept_file();
        ASSERT_NE(kept, "") << c.name;
        EXPECT_TRUE(read_file(kept) == c.file) << c.name;
        std::string line = c.line;
        line.replace(line.find("{path}"), 6, kept);
        EXPECT_EQ(run.err, line) << c.name;
        unlink(kept.c_str());
    }
}

TEST_F(Keep, TextThatCannotBeSentAtTheEndIsKept)
{
    host_options options = edit("precious words", {});
    options.stdout_gone = true;
    host_result run = run_host(options);
    EXPECT_EQ(run.status, 0);
    std::string kept = kept_file();
    ASSERT_NE(kept, "");
    EXPECT_EQ(read_file(kept), "precious words");
    EXPECT_EQ(run.err, "Failed to write response size: Broken pipe\n"
                       "The edited text could not be sent and is kept in " +
                           kept + "\n");
}

// The page gets each live save with the bad bytes replaced; one line says so,
// however many such saves come. A faithful last save removes the file.
TEST_F(Keep, LiveSavesThatAreNotUtf8AreNamedOnce)
{
    host_result run = run_host(edit("original", {"sleep=0.7", "bytes=caf\\351", "sleep=0.7",
                                                 "bytes=na\\357ve", "sleep=0.7", "write=fine"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "The edited text holds bytes that are not UTF-8; the browser will replace "
                       "them\n");
    std::vector<std::string> texts = run.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back(), "fine");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "caf\xE9"), texts.end());
    EXPECT_EQ(left_in_tmp(), std::vector<std::string>());
}

} // namespace
