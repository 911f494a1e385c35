/*
 * Renders a native messaging manifest by filling the @…@ placeholders of manifest_template with
 * strings printed by cJSON, and reads one back through cJSON into a manifest_reading.
 * parse_manifest rejects NUL bytes and anything after the document. It records each known member
 * as missing, a string, an array or other, so a check can tell a wrong type from an absent key.
 * read_manifest_file puts the size cap and the file read in front of parsing. manifest_mark_line
 * gives the template's description line as it is rendered, the line is_own_file looks for.
 */
#include "manifest_document.hpp"

#include "build_settings.hpp"
#include "extension_ids.hpp"
#include "file_access.hpp"

#include <cJSON.h>
#include <cstdlib>

namespace {

// Far more than any manifest holds; a bigger file is not one.
constexpr size_t largest_manifest = size_t{1024} * 1024;
// How much of the text after cJSON's error position the message quotes.
constexpr size_t error_context = 40;

// value as a JSON string, printed by cJSON.
std::string json_string(const std::string &value)
{
    // Either step can fail on allocation, and then the text is an empty JSON string, so the filled
    // placeholder is still valid JSON.
    cJSON *item = cJSON_CreateString(value.c_str());
    char *printed = item ? cJSON_PrintUnformatted(item) : nullptr;
    std::string text = printed ? printed : "\"\"";
    free(printed);
    cJSON_Delete(item);
    return text;
}

// Only the first occurrence is replaced, and a placeholder absent from text leaves it unchanged.
void replace(std::string *text, const std::string &placeholder, const std::string &value)
{
    size_t at = text->find(placeholder);
    if (at != std::string::npos)
        text->replace(at, placeholder.size(), value);
}

// Keys match case-sensitively. A member that is found but is not a string (a number, null, an
// object) is other, so a check reports a wrong type rather than a missing member.
manifest_member string_member(const cJSON *document, const char *key)
{
    manifest_member member;
    const cJSON *item = cJSON_GetObjectItemCaseSensitive(document, key);
    if (!item)
        return member;
    if (cJSON_IsString(item) && item->valuestring) {
        member.kind = member_kind::string;
        member.value = item->valuestring;
    } else {
        member.kind = member_kind::other;
    }
    return member;
}

// A non-array is other. An array keeps its entries in order, and a non-string entry such as 5
// reads as "5", so a check can quote the bad entry.
manifest_member list_member(const cJSON *document, const char *key)
{
    manifest_member member;
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(document, key);
    if (!list)
        return member;
    if (!cJSON_IsArray(list)) {
        member.kind = member_kind::other;
        return member;
    }
    member.kind = member_kind::array;
    for (const cJSON *entry = list->child; entry; entry = entry->next) {
        if (cJSON_IsString(entry) && entry->valuestring) {
            member.entries.emplace_back(entry->valuestring);
            continue;
        }
        char *text = cJSON_PrintUnformatted(entry);
        // If printing fails, the entry is "?" and the array still keeps its length.
        member.entries.emplace_back(text ? text : "?");
        free(text);
    }
    return member;
}

// The text where cJSON stopped, cut short and on one line.
std::string error_near(const char *position)
{
    std::string near;
    // Stops at the text's end or after error_context bytes, and line breaks and tabs become
    // blanks. So "{\n  \"a\"" gives {   "a". Empty means cJSON stopped at the end, which the
    // message says in words.
    for (const char *c = position; *c && near.size() < error_context; c++)
        near += (*c == '\n' || *c == '\r' || *c == '\t') ? ' ' : *c;
    return near.empty() ? "the end of the file" : "\"" + near + "\"";
}

} // namespace

// Firefox's list holds extension IDs under allowed_extensions, and every other family uses
// allowed_origins.
const char *allow_list_key(browser_family family)
{
    return family == browser_family::firefox ? "allowed_extensions" : "allowed_origins";
}

// Each id becomes one JSON string on its own line, indented four blanks, with commas between. For
// Firefox ids a and b, allowed is "\n    \"a\",\n    \"b\"". An empty ids leaves it empty.
// Chromium ids go through chromium_origin first.
std::string render_manifest(browser_family family, const std::string &name, const std::string &path,
                            const std::vector<std::string> &ids)
{
    std::string allowed;
    for (const std::string &id : ids)
        allowed += (allowed.empty() ? "\n    " : ",\n    ") +
                   json_string(family == browser_family::firefox ? id : chromium_origin(id));
    std::string text = manifest_template;
    replace(&text, "@name@", json_string(name));
    replace(&text, "@description@", json_string(manifest_description));
    replace(&text, "@path@", json_string(path));
    replace(&text, "@allow_key@", json_string(allow_list_key(family)));
    replace(&text, "@allowed@", allowed);
    return text;
}

// Cuts from the template the whole line that holds @description@ and fills it as render_manifest
// does. On the first line rfind gives npos, and npos + 1 wraps to 0, the start of the text. On the
// last line the find gives npos, and substr then takes the rest.
std::string manifest_mark_line()
{
    std::string text = manifest_template;
    size_t at = text.find("@description@");
    size_t start = text.rfind('\n', at) + 1;
    std::string line = text.substr(start, text.find('\n', at) - start);
    replace(&line, "@description@", json_string(manifest_description));
    return line;
}

manifest_reading parse_manifest(const std::string &text)
{
    manifest_reading reading;
    reading.read = true;
    // cJSON stops at a NUL byte, so text after one would go unseen. Such a file is an error, and
    // json stays invalid.
    if (text.find('\0') != std::string::npos) {
        reading.error = "a NUL byte in the file";
        return reading;
    }
    // The length takes in the string's terminator, which is where cJSON looks
    // for the end of the text when nothing may follow the document.
    const char *end = nullptr;
    cJSON *document = cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, &end, true);
    if (!document) {
        // The error pointer marks where parsing stopped. With none, error_near("") gives "the end
        // of the file".
        const char *where = cJSON_GetErrorPtr();
        reading.error = "invalid JSON near " + error_near(where ? where : "");
        return reading;
    }
    // Valid JSON that is not an object, such as an array, has no members, so they all stay
    // missing.
    if (!cJSON_IsObject(document)) {
        reading.json = manifest_json::not_object;
    } else {
        reading.json = manifest_json::valid;
        reading.name = string_member(document, "name");
        reading.description = string_member(document, "description");
        reading.path = string_member(document, "path");
        reading.type = string_member(document, "type");
        reading.allowed_origins = list_member(document, "allowed_origins");
        reading.allowed_extensions = list_member(document, "allowed_extensions");
    }
    // The members hold their own std::string values, so the document can be freed first.
    cJSON_Delete(document);
    return reading;
}

manifest_reading read_manifest_file(const std::string &file)
{
    std::string text;
    std::string error;
    // When the file cannot be read or is over largest_manifest, read stays false and error carries
    // the reason.
    if (!read_small_file(file, largest_manifest, &text, &error)) {
        manifest_reading reading;
        reading.error = error;
        return reading;
    }
    return parse_manifest(text);
}
