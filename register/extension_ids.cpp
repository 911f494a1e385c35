/*
 * Checks names and IDs by their characters and length only; nothing here asks whether such an
 * extension exists. chromium_origin and is_chromium_origin use the same scheme constant, so an
 * origin that one builds, the other accepts.
 */
#include "extension_ids.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

constexpr size_t chromium_id_length = 32;
constexpr const char origin_scheme[] = "chrome-extension://";
// The length of each group of hexadecimal digits in a GUID.
constexpr size_t guid_groups[] = {8, 4, 4, 4, 12};

bool is_id_character(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
}

bool is_name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_guid(const std::string &id)
{
    if (id.size() < 2 || id.front() != '{' || id.back() != '}')
        return false;
    size_t at = 1;
    // After the first group, each group must come after a dash. Every character of a group must be
    // a hexadecimal digit, and at stops just past the last digit it checked.
    for (size_t group = 0; group < sizeof guid_groups / sizeof *guid_groups; group++) {
        if (group > 0 && (at >= id.size() || id[at++] != '-'))
            return false;
        for (size_t i = 0; i < guid_groups[group]; i++, at++)
            if (at >= id.size() || !isxdigit(static_cast<unsigned char>(id[at])))
                return false;
    }
    // 1 + 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 puts at on 37. This holds only for a 38-character ID
    // whose closing brace is at index 37, so nothing may come between the last group and the
    // brace.
    return at == id.size() - 1;
}

} // namespace

bool is_manifest_name(const std::string &name)
{
    // "a.b" and "a_1.b2" pass. "", ".a", "a..b" and "a." fail, because after_dot starts true and
    // must end false. Upper-case letters fail.
    bool after_dot = true; // at the start, as after a dot: a name part must follow
    for (char c : name) {
        if (c == '.' && !after_dot)
            after_dot = true;
        else if (is_name_character(c))
            after_dot = false;
        else
            return false;
    }
    return !after_dot;
}

bool is_chromium_id(const std::string &id)
{
    // Only lower-case a to p are accepted, so a hexadecimal-looking ID with digits fails.
    return id.size() == chromium_id_length &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

bool is_firefox_id(const std::string &id)
{
    if (is_guid(id))
        return true;
    size_t at = id.find('@');
    // find gives the first '@'. Any other '@' fails is_id_character, so there is exactly one. The
    // part before it may be empty ("@x" passes), but the part after it may not.
    if (at == std::string::npos || at + 1 == id.size())
        return false;
    for (size_t i = 0; i < id.size(); i++)
        if (i != at && !is_id_character(id[i]))
            return false;
    return true;
}

std::string chromium_origin(const std::string &id)
{
    return origin_scheme + id + "/";
}

bool is_chromium_origin(const std::string &entry)
{
    const size_t scheme = sizeof origin_scheme - 1;
    // The length must be exactly 19 + 32 + 1 = 52.
    return entry.size() == scheme + chromium_id_length + 1 &&
           entry.compare(0, scheme, origin_scheme) == 0 && entry.back() == '/' &&
           is_chromium_id(entry.substr(scheme, chromium_id_length));
}
