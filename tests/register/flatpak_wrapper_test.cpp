#include "flatpak_wrapper.hpp"

#include <gtest/gtest.h>

namespace {

// The host's path comes back from the wrapper whatever it holds; the wrapper
// runs it as one word in the shell (tests/install runs a real one).
TEST(FlatpakWrapper, GivesBackTheHostItStarts)
{
    for (const std::string host : {"/usr/bin/zuraze-host", "/opt/it's here/zuraze-host",
                                   "/a ''b'' \"c\" $d `e` \\f/zuraze-host"}) {
        SCOPED_TRACE(host);
        std::string wrapper = render_wrapper(host);
        EXPECT_EQ(wrapper.rfind("#!/bin/sh\n", 0), 0u);
        EXPECT_NE(wrapper.find(std::string("\n") + wrapper_mark_line() + "\n"), std::string::npos);
        EXPECT_EQ(wrapped_host(wrapper), host);
    }
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(wrapped_host("#!/bin/sh\nexec flatpak-spawn --host /x \"$@\"\n"), "");
    EXPECT_EQ(wrapped_host(""), "");
}

} // namespace
