// Feeds any bytes to the reader of Chromium's Local State: every profile it
// gives is a directory right below the user data directory, never beside or
// above it, and what is wrong comes out as a few problem lines.

#include "chromium_profiles.hpp"
#include "profile_fuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string user_data_dir = "/user data";
    problem_list problems;
    std::vector<browser_profile> profiles =
        chromium_profiles_from_local_state(fuzzed_text(data, size), user_data_dir, problems);
    for (const browser_profile &profile : profiles) {
        require(profile.path.compare(0, user_data_dir.size() + 1, user_data_dir + "/") == 0);
        std::string directory = profile.path.substr(user_data_dir.size() + 1);
        require(!directory.empty() && directory != "." && directory != ".." &&
                directory.find('/') == std::string::npos);
        require(!profile.name.empty());
    }
    check_problems(problems);
    return 0;
}
