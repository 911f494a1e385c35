/*
 * Parses an extensions.json with cJSON through the json_document helpers and walks its "addons"
 * array. Each entry's problems are noted with a prefix such as addons[3] ("ID"): so that a person
 * can find the entry. The document is owned here and deleted at the end, after each string kept
 * has been copied into an installed_extension.
 */
#include "firefox_extensions.hpp"

#include <cstring>

#include "json_document.hpp"

namespace {

// Firefox keeps the permissions that the manifest requires in
// "userPermissions", the optional ones in "optionalPermissions" and, in later
// versions, those not granted yet in "requestedPermissions"; each is
// {"permissions": [...], "origins": [...]}.
constexpr const char *permission_sets[] = {"userPermissions", "optionalPermissions",
                                           "requestedPermissions"};

bool asks_for_native_messaging(const cJSON *addon, const std::string &where, problem_list &problems)
{
    bool asks = false;
    // Every set is looked up, even after a match. Once asks is true the || skips the array search,
    // but json_member still runs, so a later set of the wrong kind is still noted.
    for (const char *set_name : permission_sets) {
        const cJSON *set = json_member(addon, set_name, json_kind::object, where, problems);
        const cJSON *permissions = json_member(set, "permissions", json_kind::array,
                                               where + "\"" + set_name + "\": ", problems);
        asks = asks || json_array_has_string(permissions, "nativeMessaging");
    }
    return asks;
}

bool is_listed(const cJSON *addon, const std::string &where, problem_list &problems)
{
    const cJSON *type = json_member(addon, "type", json_kind::string, where, problems);
    // Only a string type other than "extension" leaves the entry out; an entry with no type is
    // kept.
    if (type && strcmp(type->valuestring, "extension") != 0)
        return false;
    const cJSON *visible = json_member(addon, "visible", json_kind::boolean, where, problems);
    // Only an explicit false hides an entry; an entry with no "visible" counts as visible.
    return !cJSON_IsFalse(visible);
}

} // namespace

std::vector<installed_extension> firefox_extensions_from_json(const std::string &text,
                                                              problem_list &problems)
{
    std::vector<installed_extension> extensions;
    cJSON *document = parse_json_document(text, problems);
    if (!document)
        return extensions;
    // Remembers the count so that "has no addons" is noted only when nothing else has already been
    // said about the document, such as its not being an object or "addons" being of the wrong
    // kind.
    size_t known_problems = problems.count;
    if (!cJSON_IsObject(document))
        note_problem(problems, "is not a JSON object");
    const cJSON *addons = json_member(document, "addons", json_kind::array, "", problems);
    if (!addons && problems.count == known_problems)
        note_problem(problems, "has no \"addons\"");

    size_t index = 0;
    const cJSON *addon = nullptr;
    // cJSON_ArrayForEach goes through no elements for a null array, so a document with no "addons"
    // gives an empty list.
    cJSON_ArrayForEach(addon, addons)
    {
        // The index counts every entry, including those skipped, so N in addons[N] is the entry's
        // place in the file.
        std::string where = "addons[" + std::to_string(index++) + "]";
        if (!cJSON_IsObject(addon)) {
            note_problem(problems, where + " is not an object");
            continue;
        }
        const cJSON *id = cJSON_GetObjectItemCaseSensitive(addon, "id");
        if (!cJSON_IsString(id)) {
            note_problem(problems, where + " has no string \"id\"");
            continue;
        }
        where += " (" + quoted_value(id->valuestring) + "): ";
        if (!is_listed(addon, where, problems))
            continue;

        installed_extension extension;
        // The id is copied into a std::string here, which keeps it after cJSON_Delete.
        extension.id = id->valuestring;
        const cJSON *active = cJSON_GetObjectItemCaseSensitive(addon, "active");
        if (!cJSON_IsBool(active))
            note_problem(problems, where + "\"active\" is not true or false");
        // An "active" that is missing or not a boolean counts as inactive, after the note above.
        extension.active = cJSON_IsTrue(active);
        const cJSON *locale =
            json_member(addon, "defaultLocale", json_kind::object, where, problems);
        const cJSON *name =
            json_member(locale, "name", json_kind::string, where + "\"defaultLocale\": ", problems);
        // Without a name in defaultLocale, the name stays empty and the extension is later shown
        // by its ID.
        if (name)
            extension.name = name->valuestring;
        extension.native_messaging = asks_for_native_messaging(addon, where, problems);
        extensions.push_back(extension);
    }
    cJSON_Delete(document);
    return extensions;
}
