#include "frame_io.hpp"

#include <gtest/gtest.h>

namespace {

// Frames collected from a pipe split as read_frame reads them, and a cut
// frame says where it was cut.
TEST(FrameSplit, SplitsWholeFramesAndTellsWhereTheyWereCut)
{
    const std::string two = encode_frame("{\"text\":\"a\"}") + encode_frame("");
    frame_split whole = split_frames(two);
    EXPECT_EQ(whole.bodies, (std::vector<std::string>{"{\"text\":\"a\"}", ""}));
    EXPECT_FALSE(whole.cut);

    frame_split in_length = split_frames(two + "\x05\x00");
    EXPECT_EQ(in_length.bodies.size(), 2u);
    EXPECT_TRUE(in_length.cut_in_length);

    frame_split in_body = split_frames(encode_frame("abcdef").substr(0, 7));
    EXPECT_TRUE(in_body.bodies.empty());
    EXPECT_TRUE(in_body.cut);
    EXPECT_FALSE(in_body.cut_in_length);
    EXPECT_EQ(in_body.announced, 6u);
    EXPECT_EQ(in_body.came, 3u);

    EXPECT_TRUE(split_frames("").bodies.empty());
    EXPECT_FALSE(split_frames("").cut);
}

} // namespace
