#pragma once

#include <string>
#include <vector>

#include "installed_extensions.hpp"
#include "problem_lines.hpp"

// The extensions that a Chromium-family profile records in its preferences.

// Reads text, the whole of a profile's Preferences or Secure Preferences, and
// adds to extensions those of "extensions.settings" (keyed by ID) whose ID is
// not there yet, in the file's order. An entry without a "location" (what
// the browser keeps of an extension it no longer has) is passed over, as is
// one whose "state" is 2 (an external extension that the user removed).
// Active unless "state" is 0 or "disable_reasons" is a non-empty array or a
// non-zero number. The name is the stored "manifest"'s, which the browser
// keeps for some kinds of extension only (not for unpacked ones);
// "nativeMessaging" is looked for among "active_permissions" and
// "granted_permissions" ("api") and the manifest's "permissions" and
// "optional_permissions". Notes in problems what is wrong with the document
// or an entry. A document without "extensions.settings" adds nothing.
void add_chromium_extensions_from_json(const std::string &text,
                                       std::vector<installed_extension> &extensions,
                                       problem_list &problems);
