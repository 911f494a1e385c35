// Feeds any bytes to the reader of Firefox's profiles.ini: every profile it
// gives has a directory below the root (or an absolute one of its own) and a
// name, and what is wrong comes out as a few problem lines.

#include "firefox_profiles.hpp"
#include "profile_fuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    problem_list problems;
    std::vector<browser_profile> profiles =
        firefox_profiles_from_ini(fuzzed_text(data, size), "/root", problems);
    for (const browser_profile &profile : profiles) {
        require(!profile.path.empty() && profile.path[0] == '/');
        require(!profile.name.empty());
        require(profile.extensions.empty());
    }
    check_problems(problems);
    return 0;
}
