#pragma once

#include <string>
#include <vector>

#include "installed_extensions.hpp"
#include "problem_lines.hpp"

// The add-ons that a Firefox-family profile lists in its extensions.json.

// Reads text, the whole of an extensions.json, and gives the extensions of
// its "addons" array in their order: each with "id", "active", the name from
// "defaultLocale", and whether "nativeMessaging" is among the permissions of
// "userPermissions", "optionalPermissions" or "requestedPermissions". Themes,
// dictionaries and language packs (a "type" other than "extension") and
// entries hidden behind another copy of the same add-on ("visible": false)
// are left out. Notes in problems what is wrong with the document or an
// entry; an entry without a string "id" is left out, one whose "active" is
// missing or not true or false counts as inactive.
std::vector<installed_extension> firefox_extensions_from_json(const std::string &text,
                                                              problem_list &problems);
