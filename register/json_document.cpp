/*
 * Wraps cJSON for the profile readers. parse_json_document turns a whole file into one document or
 * a problem line. json_member fetches a member of an expected kind, turning a mismatch into a
 * problem line that says where it is. Absent and JSON null members both come back as null with no
 * problem noted, so callers treat them as not given.
 */
#include "json_document.hpp"

#include <cstring>

namespace {

bool is_kind(const cJSON *item, json_kind kind)
{
    switch (kind) {
    case json_kind::object:
        return cJSON_IsObject(item);
    case json_kind::array:
        return cJSON_IsArray(item);
    case json_kind::string:
        return cJSON_IsString(item);
    case json_kind::boolean:
        return cJSON_IsBool(item);
    case json_kind::number:
        return cJSON_IsNumber(item);
    }
    // Reached only by a value outside the enum's listed kinds.
    return false;
}

const char *kind_name(json_kind kind)
{
    switch (kind) {
    case json_kind::object:
        return "an object";
    case json_kind::array:
        return "an array";
    case json_kind::string:
        return "a string";
    case json_kind::boolean:
        return "true or false";
    case json_kind::number:
        return "a number";
    }
    return "";
}

} // namespace

cJSON *parse_json_document(const std::string &text, problem_list &problems)
{
    // cJSON would end the text at a NUL byte, even inside a string, and take
    // what came before it; browsers write none.
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        note_problem(problems, "holds a NUL byte at byte " + std::to_string(nul));
        return nullptr;
    }
    // The length counts the terminating NUL of c_str(): cJSON then requires
    // that nothing but white space follows the value.
    const char *end = nullptr;
    cJSON *document = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, 1);
    if (!document) {
        // cJSON sets end to where parsing stopped; when it gives none, byte 0 is reported.
        // Example: "{}x" fails at byte 2, since only white space may follow the value.
        size_t at = end ? static_cast<size_t>(end - text.c_str()) : 0;
        note_problem(problems,
                     "is not valid JSON (it goes wrong at byte " + std::to_string(at) + ")");
    }
    return document;
}

const cJSON *json_member(const cJSON *object, const char *name, json_kind kind,
                         const std::string &where, problem_list &problems)
{
    if (!cJSON_IsObject(object))
        return nullptr;
    const cJSON *member = cJSON_GetObjectItemCaseSensitive(object, name);
    // A JSON null is treated like an absent member, so no problem is noted for it.
    if (!member || cJSON_IsNull(member))
        return nullptr;
    if (!is_kind(member, kind)) {
        // Example: with where empty, name "active" and kind boolean, a string member gives
        // "\"active\" is not true or false".
        note_problem(problems, where + "\"" + name + "\" is not " + kind_name(kind));
        return nullptr;
    }
    return member;
}

bool json_array_has_string(const cJSON *array, const char *value)
{
    const cJSON *element = nullptr;
    // cJSON_ArrayForEach starts from a null child when array is null, so a null array gives false.
    cJSON_ArrayForEach(element, array)
    {
        // valuestring is read only after cJSON_IsString has held.
        if (cJSON_IsString(element) && strcmp(element->valuestring, value) == 0)
            return true;
    }
    return false;
}
