#pragma once

#include <string>

// The forms that the browsers accept for a native messaging host's name and
// for the extensions that its manifest allows.

// Lower-case letters, digits and '_', with single dots inside: the name that
// both families accept.
bool is_manifest_name(const std::string &name);

// 32 letters from a to p.
bool is_chromium_id(const std::string &id);

// name@domain (the name may be empty) of letters, digits, '.', '_' and '-';
// or a GUID in braces.
bool is_firefox_id(const std::string &id);

// The origin under which a Chromium-family browser starts the host for id,
// and which its manifest's "allowed_origins" lists.
std::string chromium_origin(const std::string &id);

// chrome-extension:// followed by a Chromium ID and a slash, exactly.
bool is_chromium_origin(const std::string &entry);
