/*
 * Finds a Chromium-family browser's profiles: it parses Local State, keeps the listed profiles
 * whose directories exist, then reads each profile's Secure Preferences and Preferences into its
 * extension list. Parsing Local State touches no file; existing_profiles then checks the
 * directories. Problems are gathered per file and turned into lines that name that file. All of
 * them end in the scan's problem list.
 */
#include "chromium_profiles.hpp"

#include "chromium_extensions.hpp"
#include "json_document.hpp"
#include "profile_files.hpp"

namespace {

// Joining any other key onto user_data_dir could point elsewhere: "" names the directory itself,
// ".." its parent, and "a/b" a deeper path.
bool is_plain_name(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A preferences file name, and whether its absence is a problem.
struct preferences_file {
    const char *name;
    profile_file_need need;
};

// Which of the two holds "extensions.settings" depends on the build and the
// platform (Secure Preferences is the one that the browser guards against
// tampering); a build that moved it leaves no stale copy behind. The browser
// writes Preferences in every profile, Secure Preferences not always.
constexpr preferences_file preferences_files[] = {
    {"Secure Preferences", profile_file_need::optional},
    {"Preferences", profile_file_need::required},
};

// Secure Preferences is read first, so its entry for an ID wins and the same ID in Preferences is
// skipped. Each file gets its own problem_list, so its lines name that file.
void read_extensions(browser_profile &profile, std::vector<std::string> &lines)
{
    for (const preferences_file &preferences : preferences_files) {
        std::string file = joined_path(profile.path, preferences.name);
        std::string text;
        // A file that is missing or unreadable adds only what read_profile_file wrote to lines.
        if (read_profile_file(file, preferences.need, text, lines) != snapshot_result::read)
            continue;
        problem_list problems;
        add_chromium_extensions_from_json(text, profile.extensions, problems);
        add_problem_lines(lines, file, problems);
    }
}

} // namespace

std::vector<browser_profile> chromium_profiles_from_local_state(const std::string &text,
                                                                const std::string &user_data_dir,
                                                                problem_list &problems)
{
    std::vector<browser_profile> profiles;
    cJSON *document = parse_json_document(text, problems);
    if (!document)
        return profiles;
    // Counting the problems first means the "has no info_cache" note is added only when the
    // lookups themselves noted nothing.
    size_t known_problems = problems.count;
    if (!cJSON_IsObject(document))
        note_problem(problems, "is not a JSON object");
    const cJSON *section = json_member(document, "profile", json_kind::object, "", problems);
    const cJSON *cache =
        json_member(section, "info_cache", json_kind::object, "\"profile\": ", problems);
    if (!cache && problems.count == known_problems)
        note_problem(problems, "has no \"profile\": \"info_cache\"");

    const cJSON *entry = nullptr;
    cJSON_ArrayForEach(entry, cache)
    {
        std::string key = entry->string;
        std::string where = "profile " + quoted_value(key) + ": ";
        if (!is_plain_name(key)) {
            note_problem(problems, where + "not a directory name");
            continue;
        }
        // A non-object entry is noted, yet it is still kept as a profile named by its key.
        if (!cJSON_IsObject(entry))
            note_problem(problems, where + "not an object");
        browser_profile profile;
        profile.path = joined_path(user_data_dir, key);
        const cJSON *name = json_member(entry, "name", json_kind::string, where, problems);
        // An empty or missing "name" falls back to the key: {"Default": {"name": ""}} gives the
        // name "Default".
        profile.name = name && name->valuestring[0] ? name->valuestring : key;
        profiles.push_back(profile);
    }
    cJSON_Delete(document);
    return profiles;
}

profile_scan scan_chromium_profiles(const std::string &user_data_dir)
{
    profile_scan scan;
    std::string local_state = joined_path(user_data_dir, "Local State");
    std::string text;
    snapshot_result read =
        read_profile_file(local_state, profile_file_need::optional, text, scan.problems);
    // found is false only for a missing Local State; one that exists but could not be read counts
    // as found, with no profiles.
    scan.found = read != snapshot_result::missing;
    if (read != snapshot_result::read)
        return scan;
    problem_list problems;
    // Profiles dropped for a missing directory are noted in the same list, so their lines name
    // Local State.
    scan.profiles = existing_profiles(
        chromium_profiles_from_local_state(text, user_data_dir, problems), problems);
    add_problem_lines(scan.problems, local_state, problems);
    for (browser_profile &profile : scan.profiles)
        read_extensions(profile, scan.problems);
    return scan;
}
