#pragma once

#include "browser_table.hpp"

#include <string>
#include <vector>

// The native messaging manifest: rendered from the build's layout
// (manifest.json.in, which cmake --install renders too), and read back as
// strictly as the browsers parse it.

// The manifest of family for the host at path, allowing ids (for the
// Chromium family, each is made its origin). The strings go through cJSON.
std::string render_manifest(browser_family family, const std::string &name, const std::string &path,
                            const std::vector<std::string> &ids);

// The line that every manifest rendered here holds, and by which
// zuraze-host-register knows its own.
std::string manifest_mark_line();

// The allow-list's key of each family.
const char *allow_list_key(browser_family family);

// One member of the manifest, as the browsers see it.
enum class member_kind { missing, string, array, other };
struct manifest_member {
    member_kind kind = member_kind::missing;
    std::string value;                // a string's
    std::vector<std::string> entries; // an array's: strings as they are,
                                      // anything else as its JSON text
};

enum class manifest_json { valid, invalid, not_object };

struct manifest_reading {
    bool read = false; // the file could be read
    std::string error; // why not, or why it is invalid JSON, after the path
    manifest_json json = manifest_json::invalid;
    manifest_member name, description, path, type, allowed_origins, allowed_extensions;
};

// Parses text as a whole JSON document, nothing after it and no NUL byte in
// it (the browsers read the manifest so).
manifest_reading parse_manifest(const std::string &text);

// Reads and parses the file; read is false when it cannot be read or is too
// large for a manifest.
manifest_reading read_manifest_file(const std::string &file);
