/*
 * Reads one Firefox-family profile root. profiles.ini becomes a list of profiles sorted by section
 * number, which existing_profiles then filters, and after that each profile's extensions.json is
 * read. Problems found while parsing are collected in a problem_list and then added to
 * scan.problems under the file's path by add_problem_lines.
 */
#include "firefox_profiles.hpp"

#include <algorithm>

#include "firefox_extensions.hpp"
#include "ini_text.hpp"
#include "profile_files.hpp"

namespace {

// More profiles than a billion are not written; the bound keeps the number
// from overflowing.
constexpr size_t most_profile_digits = 9;
// Nine digits allow up to 999999999, which fits in the 32 bits that unsigned long has at the
// least.
constexpr unsigned long decimal = 10;

// The number of a section [ProfileN], written as Firefox writes it (no
// leading zero); false for every other section.
bool profile_number(const std::string &section, unsigned long &number)
{
    // "Profile0" gives 0 and "Profile12" gives 12. "Profile", "Profile01", "Profile1a" and
    // sections that do not start with "Profile" all give false.
    static const std::string prefix = "Profile";
    if (section.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string digits = section.substr(prefix.size());
    if (digits.empty() || digits.size() > most_profile_digits ||
        (digits[0] == '0' && digits.size() > 1) ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = 0;
    for (char digit : digits)
        number = number * decimal + static_cast<unsigned long>(digit - '0');
    return true;
}

std::string base_name(std::string path)
{
    // Trailing slashes are dropped first, so "/x/abc.default/" gives "abc.default". "/" stays "/",
    // and a path with no slash is given back whole.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

// A profile never started has no extensions.json, and no extensions.
void read_extensions(browser_profile &profile, std::vector<std::string> &lines)
{
    std::string file = joined_path(profile.path, "extensions.json");
    std::string text;
    // A file that is missing or failed leaves profile.extensions empty.
    if (read_profile_file(file, profile_file_need::optional, text, lines) != snapshot_result::read)
        return;
    problem_list problems;
    profile.extensions = firefox_extensions_from_json(text, problems);
    // Problems with the JSON are reported under the path of extensions.json.
    add_problem_lines(lines, file, problems);
}

} // namespace

std::vector<browser_profile>
firefox_profiles_from_ini(const std::string &text, const std::string &root, problem_list &problems)
{
    std::vector<std::pair<unsigned long, browser_profile>> numbered;
    // Sections that are not ProfileN are skipped without a note.
    for (const ini_section &section : parse_ini_text(text, problems)) {
        unsigned long number = 0;
        if (!profile_number(section.name, number))
            continue;
        std::string where = "[" + section.name + "] ";
        const std::string *path = ini_value(section, "Path");
        // A section with no Path, or an empty one, is dropped with a problem.
        if (!path || path->empty()) {
            note_problem(problems, where + "has no Path=");
            continue;
        }
        const std::string *is_relative = ini_value(section, "IsRelative");
        browser_profile profile;
        // Only IsRelative=1 joins Path to root. Otherwise Path must be absolute, and a relative
        // Path without IsRelative=1 is refused rather than guessed at.
        if (is_relative && *is_relative == "1") {
            profile.path = joined_path(root, *path);
        } else if ((*path)[0] == '/') {
            profile.path = *path;
        } else {
            note_problem(problems, where + "has the relative Path=" + quoted_value(*path) +
                                       " but not IsRelative=1");
            continue;
        }
        const std::string *name = ini_value(section, "Name");
        // With no Name, or an empty one, the profile is named by the last component of its path.
        profile.name = name && !name->empty() ? *name : base_name(profile.path);
        numbered.emplace_back(number, profile);
    }
    // Sorted by section number, so profiles come in ProfileN order whatever their order in the
    // file.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<browser_profile> profiles;
    profiles.reserve(numbered.size());
    for (auto &entry : numbered)
        profiles.push_back(std::move(entry.second));
    return profiles;
}

profile_scan scan_firefox_profiles(const std::string &root)
{
    profile_scan scan;
    std::string ini = joined_path(root, "profiles.ini");
    std::string text;
    snapshot_result read = read_profile_file(ini, profile_file_need::optional, text, scan.problems);
    // found is true even when profiles.ini could not be read: only a missing file counts as a
    // browser with no profile yet.
    scan.found = read != snapshot_result::missing;
    if (read != snapshot_result::read)
        return scan;
    problem_list problems;
    // Whatever existing_profiles notes goes into the same list as the problems of profiles.ini.
    scan.profiles = existing_profiles(firefox_profiles_from_ini(text, root, problems), problems);
    add_problem_lines(scan.problems, ini, problems);
    // extensions.json is read only for profiles that existing_profiles kept, and its problems are
    // added after those of profiles.ini.
    for (browser_profile &profile : scan.profiles)
        read_extensions(profile, scan.problems);
    return scan;
}
