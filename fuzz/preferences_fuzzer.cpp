// Feeds any bytes to the reader of Chromium's Preferences and Secure
// Preferences, as both files of one profile: the second, the same as the
// first, adds no extension and finds no more wrong (it passes over the
// entries of the extensions it already has), and what is wrong comes out as
// a few problem lines.

#include <set>

#include "chromium_extensions.hpp"
#include "profile_fuzzing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text = fuzzed_text(data, size);
    std::vector<installed_extension> extensions;
    problem_list secure_problems;
    add_chromium_extensions_from_json(text, extensions, secure_problems);
    size_t first = extensions.size();
    problem_list problems;
    add_chromium_extensions_from_json(text, extensions, problems);
    require(extensions.size() == first);
    require(problems.count <= secure_problems.count);

    std::set<std::string> ids;
    for (const installed_extension &extension : extensions)
        require(ids.insert(extension.id).second);
    check_problems(problems);
    return 0;
}
