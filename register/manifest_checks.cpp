/*
 * Runs doctor's manifest and allow-list steps for one browser. check_manifest must run first: it
 * fills doctor->manifest, which check_allow_list then reads. Each step checks in a fixed order,
 * from the file's shape down to single entries, and reports only the first problem as one FAIL
 * line ending with doctor->fix. family_rules holds the key, wording and entry test that differ
 * between the Firefox and Chromium families.
 */
#include "manifest_checks.hpp"

#include "extension_ids.hpp"
#include "file_access.hpp"

#include <algorithm>

namespace {

std::string quoted(const std::string &text)
{
    return "\"" + text + "\"";
}

// What is wrong with a manifest that was read as JSON, or "".
std::string manifest_problem(const manifest_reading &m, const std::string &file,
                             const std::string &name)
{
    // Checks run from coarse to fine, so the first failure hides the rest; an invalid file is
    // never asked for its name.
    if (m.json == manifest_json::invalid)
        return file + " is not valid JSON (" + m.error + ")";
    if (m.json == manifest_json::not_object)
        return file + " is not a JSON object";
    if (m.name.kind != member_kind::string)
        return file + " has no \"name\"";
    // Example: options.name zuraze and a file holding "name": "other"; the file is zuraze.json,
    // yet its name does not match.
    if (m.name.value != name)
        return file + " holds the name " + quoted(m.name.value) + ", but the browser opens it as " +
               quoted(name) + ": the file name must be the name plus .json";
    if (m.type.kind != member_kind::string || m.type.value != "stdio")
        return "\"type\" in " + file + " is not \"stdio\"";
    if (m.path.kind != member_kind::string || m.path.value.empty())
        return file + " has no \"path\"";
    // Emptiness was tested just before, so value[0] exists here.
    if (m.path.value[0] != '/')
        return "\"path\" in " + file + " is " + quoted(m.path.value) + ", which is not absolute";
    return "";
}

struct family_rules {
    // key is the member this family reads; other_key and other name the family whose key may have
    // been written by mistake.
    const char *key, *other_key, *other;
    bool (*fits)(const std::string &);
    const char *form;
};

const family_rules firefox_rules = {"allowed_extensions", "allowed_origins", "Chromium",
                                    is_firefox_id, "an extension ID (name@domain or {GUID})"};
const family_rules chromium_rules = {
    "allowed_origins", "allowed_extensions", "Firefox", is_chromium_origin,
    "chrome-extension:// followed by 32 letters from a to p and a slash; one such entry makes "
    "the browser reject the whole manifest"};

// What is wrong with the allow-list, or "".
std::string allow_list_problem(const browser_doctor &d, const family_rules &rules,
                               const std::vector<std::string> &expected)
{
    const bool firefox = d.at.row->family == browser_family::firefox;
    const manifest_member &list =
        firefox ? d.manifest.allowed_extensions : d.manifest.allowed_origins;
    const manifest_member &other =
        firefox ? d.manifest.allowed_origins : d.manifest.allowed_extensions;
    const std::string &file = d.at.manifest;
    const std::string key = quoted(rules.key);
    // The message points at a mix-up only when the right key is missing and the other is present.
    // A file with both is judged by the right key alone.
    if (list.kind == member_kind::missing && other.kind != member_kind::missing)
        return file + " has " + quoted(rules.other_key) + ", the " + rules.other +
               " family's key, where " + d.at.row->name + " reads " + key;
    if (list.kind == member_kind::missing)
        return file + " has no " + key;
    if (list.kind != member_kind::array)
        return key + " in " + file + " is not a list";
    if (list.entries.empty())
        return key + " in " + file + " is empty, so no extension may start the host";
    // The first entry that fails the family's format test is reported before any expected ID is
    // looked for.
    auto misfit = std::find_if_not(list.entries.begin(), list.entries.end(), rules.fits);
    if (misfit != list.entries.end())
        return key + " in " + file + " holds " + quoted(*misfit) + ", which is not " + rules.form;
    // Each expected ID must appear verbatim; extra entries are allowed. This takes expected times
    // entries comparisons.
    auto lacking = std::find_if(expected.begin(), expected.end(), [&](const std::string &entry) {
        return std::find(list.entries.begin(), list.entries.end(), entry) == list.entries.end();
    });
    if (lacking != expected.end())
        return key + " in " + file + " lacks " + *lacking +
               ", so that extension cannot start the host";
    return "";
}

} // namespace

bool check_manifest(browser_doctor *doctor, const register_options &options)
{
    const std::string &file = doctor->at.manifest;
    std::string problem;
    if (is_directory(file)) {
        problem = file + " is a directory, not a manifest; remove it, then " + doctor->fix;
    } else if (!path_present(file)) {
        problem =
            "no manifest at " + file + ", where " + doctor->at.row->name + " looks; " + doctor->fix;
    } else {
        doctor->manifest = read_manifest_file(file);
        // A file that could not be read reports the reader's own error instead of a content
        // problem.
        problem = doctor->manifest.read ? manifest_problem(doctor->manifest, file, options.name)
                                        : doctor->manifest.error;
        if (!problem.empty())
            problem += "; " + doctor->fix;
    }
    if (!problem.empty()) {
        add_line(doctor, check_status::fail, "manifest", problem);
        return false;
    }
    add_line(doctor, check_status::pass, "manifest",
             file + " names the host " + doctor->manifest.path.value);
    // Set only here, after a pass.
    doctor->manifest_passed = true;
    return true;
}

bool check_allow_list(browser_doctor *doctor, const register_options &options)
{
    const bool firefox = doctor->at.row->family == browser_family::firefox;
    // A copy, because for Chromium the IDs are turned in place into origins to match
    // allowed_origins; Firefox IDs are compared as given.
    std::vector<std::string> expected = firefox ? options.firefox_ids : options.chromium_ids;
    if (!firefox)
        std::transform(expected.begin(), expected.end(), expected.begin(), chromium_origin);
    std::string problem =
        allow_list_problem(*doctor, firefox ? firefox_rules : chromium_rules, expected);
    if (!problem.empty()) {
        add_line(doctor, check_status::fail, "allow-list", problem + "; " + doctor->fix);
        return false;
    }
    const manifest_member &list =
        firefox ? doctor->manifest.allowed_extensions : doctor->manifest.allowed_origins;
    std::string allowed;
    // Joins entries with single spaces: entries a and b give "a b".
    for (const std::string &entry : list.entries)
        allowed += (allowed.empty() ? "" : " ") + entry;
    add_line(doctor, check_status::pass, "allow-list",
             quoted(allow_list_key(doctor->at.row->family)) + " allows " + allowed);
    return true;
}
