/*
 * Decides doctor's "extension" lines for one browser. scan_profiles merges the scans of every
 * profile directory that exists. judge_extensions then compares the installed extensions with the
 * IDs the manifest allows and picks one of four verdicts. After that it may add a warning for an
 * allow-list of placeholders only, and it adds one warning for each problem the scan noted. Any
 * name or ID that comes from a profile passes through shown_name or shown_id before it goes into a
 * line.
 */
#include "extension_check.hpp"

#include "build_settings.hpp"
#include "chromium_profiles.hpp"
#include "extension_ids.hpp"
#include "file_access.hpp"
#include "firefox_profiles.hpp"
#include "problem_lines.hpp"
#include "program_messages.hpp"

#include <algorithm>

namespace {

constexpr size_t origin_prefix = sizeof "chrome-extension://" - 1;

// A name from a profile, in double quotes and cut short. Whatever control
// characters or bytes that are not UTF-8 it holds, the report replaces.
std::string shown_name(const std::string &name)
{
    return quoted_value(name);
}

// The IDs that the manifest allows, in its order.
std::vector<std::string> allowed_ids(const browser_doctor &doctor)
{
    // Firefox lists the IDs themselves. The Chromium family lists origins, and the ID is cut out
    // of each one.
    if (doctor.at.row->family == browser_family::firefox)
        return doctor.manifest.allowed_extensions.entries;
    std::vector<std::string> ids;
    for (const std::string &origin : doctor.manifest.allowed_origins.entries)
        if (is_chromium_origin(origin))
            ids.push_back(origin.substr(origin_prefix, origin.size() - origin_prefix - 1));
    return ids;
}

bool is_placeholder(const std::string &id)
{
    return id == placeholder_chromium_id || id == placeholder_firefox_id;
}

bool is_valid_id(browser_family family, const std::string &id)
{
    return family == browser_family::firefox ? is_firefox_id(id) : is_chromium_id(id);
}

// An ID as it is when it has the family's form, else quoted like a name.
std::string shown_id(browser_family family, const std::string &id)
{
    // An ID of the family's form is limited to a few characters and is shown bare. Anything else
    // may hold any bytes, so it is quoted.
    return is_valid_id(family, id) ? id : shown_name(id);
}

std::string joined(const std::vector<std::string> &words, const char *separator)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : separator) + word;
    return text;
}

std::string described(browser_family family, const installed_extension &extension)
{
    const std::string id = shown_id(family, extension.id);
    // An extension with no name is shown by its ID alone; otherwise as "NAME (ID)".
    return extension.name.empty() ? id : shown_name(extension.name) + " (" + id + ")";
}

std::string profile_named(const browser_profile &profile)
{
    return "the profile " + shown_name(profile.name) + " (" + profile.path + ")";
}

struct installed_match {
    const browser_profile *profile;
    const installed_extension *extension;
};

// The first profile with an allowed extension, enabled ones first.
bool find_allowed(const profile_scan &scan, const std::vector<std::string> &allowed,
                  installed_match *match)
{
    // Two passes: first enabled extensions, then disabled ones. This way an enabled copy in a
    // later profile wins over a disabled copy in an earlier profile. Within each pass the order is
    // profile order, then extension order.
    for (bool active : {true, false})
        for (const browser_profile &profile : scan.profiles)
            for (const installed_extension &extension : profile.extensions)
                if (extension.active == active &&
                    std::find(allowed.begin(), allowed.end(), extension.id) != allowed.end()) {
                    *match = {&profile, &extension};
                    return true;
                }
    return false;
}

// At most this many of the extensions that ask for nativeMessaging are
// named, so that a profile full of them still gives a line a person reads.
constexpr size_t named_extensions = 5;

// The extensions that ask for nativeMessaging, and the command that allows
// the first of them.
std::string native_messaging_advice(const browser_doctor &doctor, const profile_scan &scan,
                                    const register_options &options)
{
    const browser_family family = doctor.at.row->family;
    std::vector<std::string> found;
    std::string first;
    for (const browser_profile &profile : scan.profiles) {
        for (const installed_extension &extension : profile.extensions) {
            // Only IDs of the family's form are listed, so first, which goes into the suggested
            // command, always has that form.
            if (!extension.native_messaging || !is_valid_id(family, extension.id))
                continue;
            found.push_back(described(family, extension) + " in " + shown_name(profile.name));
            // first is the first such extension in profile order. The same extension installed in
            // two profiles is listed twice.
            if (first.empty())
                first = extension.id;
        }
    }
    const std::string browser = doctor.at.row->name;
    if (found.empty())
        return "; no extension installed there asks for nativeMessaging: install the Zuraze "
               "Browser Extension in " +
               browser + ", then run doctor again";
    const char *option = family == browser_family::firefox ? "--firefox-id" : "--chromium-id";
    // For example, 8 found keeps the first 5 and adds "3 more", so six items are joined.
    if (found.size() > named_extensions) {
        const size_t more = found.size() - named_extensions;
        found.resize(named_extensions);
        found.push_back(std::to_string(more) + " more");
    }
    // The text starts with "; " because it is appended to the line that says no allowed extension
    // was found.
    return "; installed there and asking for nativeMessaging: " + joined(found, ", ") +
           "; if that is the Zuraze Browser Extension, allow it: " + program_name +
           options.repeated_without_ids + " install " + option + " " + first + " " + browser;
}

std::string no_profile_message(const browser_doctor &doctor)
{
    const bool firefox = doctor.at.row->family == browser_family::firefox;
    std::vector<std::string> dirs = doctor.at.profile_dirs;
    // Names the index file that is missing: profiles.ini for Firefox and Local State for the
    // Chromium family, in every profile directory joined with " or ".
    return "no profile of " + std::string(doctor.at.row->name) + " yet (no " +
           (firefox ? "profiles.ini" : "Local State") + " in " + joined(dirs, " or ") +
           "): start it once and install the extension, then run doctor again";
}

profile_scan scan_profiles(const browser_location &at)
{
    profile_scan all;
    for (const std::string &dir : at.profile_dirs) {
        // Directories that are missing are skipped without a note. A browser with none of them
        // gives a scan whose found is false.
        if (!is_directory(dir))
            continue;
        profile_scan scan = at.row->family == browser_family::firefox ? scan_firefox_profiles(dir)
                                                                      : scan_chromium_profiles(dir);
        // found is true as soon as any one directory held its index file.
        all.found = all.found || scan.found;
        all.profiles.insert(all.profiles.end(), scan.profiles.begin(), scan.profiles.end());
        all.problems.insert(all.problems.end(), scan.problems.begin(), scan.problems.end());
    }
    return all;
}

} // namespace

void judge_extensions(browser_doctor *doctor, const profile_scan &scan,
                      const register_options &options)
{
    const browser_family family = doctor->at.row->family;
    const std::vector<std::string> allowed = allowed_ids(*doctor);
    std::vector<std::string> allowed_shown;
    allowed_shown.reserve(allowed.size());
    for (const std::string &id : allowed)
        allowed_shown.push_back(shown_id(family, id));
    // The allow-list key in double quotes, as it appears in the manifest's JSON.
    const std::string key = std::string("\"") + allow_list_key(family) + "\"";
    installed_match match = {nullptr, nullptr};
    // Computed before the branches because the placeholder warning below also uses it.
    bool found = find_allowed(scan, allowed, &match);
    // Having no profile comes first and decides the line, whether or not anything matched.
    if (!scan.found || scan.profiles.empty()) {
        add_line(doctor, check_status::warn, "extension", no_profile_message(*doctor));
    } else if (found && match.extension->active) {
        add_line(doctor, check_status::pass, "extension",
                 profile_named(*match.profile) + " has " + described(family, *match.extension) +
                     " enabled, which " + key + " allows");
    } else if (found) {
        add_line(doctor, check_status::warn, "extension",
                 profile_named(*match.profile) + " has " + described(family, *match.extension) +
                     ", which " + key + " allows, but it is disabled there: enable it on " +
                     doctor->at.row->name + "'s extensions page");
    } else {
        add_line(doctor, check_status::warn, "extension",
                 "no profile of " + std::string(doctor->at.row->name) + " has an extension that " +
                     key + " allows (" + joined(allowed_shown, " ") + ")" +
                     native_messaging_advice(*doctor, scan, options));
    }
    // This warning comes in addition to the verdict unless an allowed extension is enabled. all_of
    // is true for an empty list, so the emptiness test keeps an empty allow-list from being called
    // placeholder-only.
    if (!(found && match.extension->active) && !allowed.empty() &&
        std::all_of(allowed.begin(), allowed.end(), is_placeholder))
        add_line(doctor, check_status::warn, "extension",
                 key + " in " + doctor->at.manifest + " allows only the build's placeholder " +
                     joined(allowed_shown, " ") +
                     ", which no published extension has: allow the extension's own ID with " +
                     program_name + options.repeated_without_ids + " install " +
                     (family == browser_family::firefox ? "--firefox-id" : "--chromium-id") +
                     " ID " + doctor->at.row->name);
    // Scan problems come last, one WARN each, after the verdict.
    for (const std::string &problem : scan.problems)
        add_line(doctor, check_status::warn, "extension", problem);
}

void check_extension(browser_doctor *doctor, const register_options &options)
{
    // The scan is a temporary that lives until judge_extensions returns, which is as long as
    // match's pointers are used.
    judge_extensions(doctor, scan_profiles(doctor->at), options);
}
