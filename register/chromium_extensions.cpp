/*
 * Reads one preferences document with cJSON and appends to the caller's list each installed
 * extension under "extensions.settings" whose ID the list does not hold yet. The public function
 * walks the settings object in order, and the helpers in the anonymous namespace each judge one
 * aspect of an entry. Each reports what is wrong through problem_list, with a "where" prefix that
 * names the extension. The parsed tree is freed once the walk ends.
 */
#include "chromium_extensions.hpp"

#include <set>

#include "json_document.hpp"

namespace {

// The values of "state" in the versions that still wrote it.
constexpr double state_disabled = 0;
// Compared with == against valuedouble, which is exact for small whole numbers stored in a double.
constexpr double state_external_uninstalled = 2;

// Gives true only when the entry has a "location"; a "state" of 2 excludes it, while a missing or
// non-number "state" leaves it installed.
bool is_installed(const cJSON *entry, const std::string &where, problem_list &problems)
{
    if (!cJSON_HasObjectItem(entry, "location"))
        return false;
    // The result is discarded: a "location" that is not a number is noted, yet the entry still
    // counts as installed.
    json_member(entry, "location", json_kind::number, where, problems);
    const cJSON *state = cJSON_GetObjectItemCaseSensitive(entry, "state");
    return !(cJSON_IsNumber(state) && state->valuedouble == state_external_uninstalled);
}

// A "state" of 0 decides first. Otherwise "disable_reasons" decides: [] or 0 gives true, [1] or 4
// gives false, and a missing or null one gives true.
bool is_active(const cJSON *entry, const std::string &where, problem_list &problems)
{
    const cJSON *state = json_member(entry, "state", json_kind::number, where, problems);
    if (state && state->valuedouble == state_disabled)
        return false;
    // A list of reasons in later versions, a bit mask before.
    const cJSON *reasons = cJSON_GetObjectItemCaseSensitive(entry, "disable_reasons");
    if (cJSON_IsArray(reasons))
        return cJSON_GetArraySize(reasons) == 0;
    if (cJSON_IsNumber(reasons))
        return reasons->valuedouble == 0;
    // A string or an object reaches this point; it is noted and the extension still counts as
    // active.
    if (reasons && !cJSON_IsNull(reasons))
        note_problem(problems, where + "\"disable_reasons\" is not an array or a number");
    return true;
}

// Each of the four lookups runs before its ||, so problems with every list are noted even after
// "nativeMessaging" has been found.
bool asks_for_native_messaging(const cJSON *entry, const cJSON *manifest, const std::string &where,
                               problem_list &problems)
{
    bool asks = false;
    for (const char *set_name : {"active_permissions", "granted_permissions"}) {
        const cJSON *set = json_member(entry, set_name, json_kind::object, where, problems);
        const cJSON *api =
            json_member(set, "api", json_kind::array, where + "\"" + set_name + "\": ", problems);
        asks = asks || json_array_has_string(api, "nativeMessaging");
    }
    for (const char *list_name : {"permissions", "optional_permissions"}) {
        const cJSON *list =
            json_member(manifest, list_name, json_kind::array, where + "\"manifest\": ", problems);
        asks = asks || json_array_has_string(list, "nativeMessaging");
    }
    return asks;
}

} // namespace

void add_chromium_extensions_from_json(const std::string &text,
                                       std::vector<installed_extension> &extensions,
                                       problem_list &problems)
{
    cJSON *document = parse_json_document(text, problems);
    if (!document)
        return;
    // A document that is not an object is noted but not abandoned; the lookups below go on.
    if (!cJSON_IsObject(document))
        note_problem(problems, "is not a JSON object");
    const cJSON *section = json_member(document, "extensions", json_kind::object, "", problems);
    const cJSON *settings =
        json_member(section, "settings", json_kind::object, "\"extensions\": ", problems);

    // Seeded with the IDs already listed, so the same extension read from a second file is not
    // added twice. insert(...).second both tests and records the ID.
    std::set<std::string> known;
    for (const installed_extension &extension : extensions)
        known.insert(extension.id);
    const cJSON *entry = nullptr;
    cJSON_ArrayForEach(entry, settings)
    {
        // entry->string is the member's key, which is the extension ID.
        std::string where = "extension " + quoted_value(entry->string) + ": ";
        if (!cJSON_IsObject(entry)) {
            note_problem(problems, where + "not an object");
            continue;
        }
        // is_installed is tested first, so an uninstalled entry never enters known and a later
        // file may still add that ID.
        if (!is_installed(entry, where, problems) || !known.insert(entry->string).second)
            continue;
        installed_extension extension;
        extension.id = entry->string;
        extension.active = is_active(entry, where, problems);
        const cJSON *manifest = json_member(entry, "manifest", json_kind::object, where, problems);
        const cJSON *name =
            json_member(manifest, "name", json_kind::string, where + "\"manifest\": ", problems);
        // Without a string "name" the extension keeps its default name.
        if (name)
            extension.name = name->valuestring;
        extension.native_messaging = asks_for_native_messaging(entry, manifest, where, problems);
        extensions.push_back(extension);
    }
    cJSON_Delete(document);
}
