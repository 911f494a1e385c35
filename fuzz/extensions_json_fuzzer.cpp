// Feeds any bytes to the reader of Firefox's extensions.json: it gives the
// add-ons that have an ID, and what is wrong comes out as a few problem
// lines.

#include "firefox_extensions.hpp"
#include "profile_fuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    problem_list problems;
    std::vector<installed_extension> extensions =
        firefox_extensions_from_json(fuzzed_text(data, size), problems);
    require(extensions.empty() || size > 0);
    check_problems(problems);
    return 0;
}
