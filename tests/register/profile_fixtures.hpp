#pragma once

#include <cJSON.h>
#include <functional>
#include <map>
#include <string>

#include "installed_extensions.hpp"

// The files that real browsers wrote (fixtures/; its README says how they
// were made), placed where a test needs them, and what the tests know of them.

// The test extension of tests/browser/extension, as each browser has it.
constexpr const char *test_extension_chromium_id = "agealdpoblodceghloenemmolbkkcpmk";
constexpr const char *test_extension_firefox_id = "browser-test@zuraze.example";
constexpr const char *test_extension_name = "zuraze-host browser test";

// The absolute Path= of the Firefox fixture's profile "other", as Firefox
// wrote it.
constexpr const char *firefox_other_profile_as_written = "/home/user/firefox-profiles/other";

// The path of fixtures/RELATIVE.
std::string fixture_path(const std::string &relative);

// Replaces the file at path with content (a test's own copy only).
void write_whole_file(const std::string &path, const std::string &content);

// Copies fixtures/firefox/ into root (the directory of profiles.ini) and
// fixtures/firefox-other-profile/ into other_profile, and points the Path=
// of profiles.ini that names the profile "other" there.
void install_firefox_fixture(const std::string &root, const std::string &other_profile);

// Copies fixtures/chromium/ into user_data_dir.
void install_chromium_fixture(const std::string &user_data_dir);

// The one directory below root whose name ends in suffix (the Firefox
// profiles' names start with a random salt); empty when there is none.
std::string directory_ending_in(const std::string &root, const std::string &suffix);

// The profile of scan named name, or null.
const browser_profile *find_profile(const profile_scan &scan, const std::string &name);

// The extension of profile with the ID id, or null.
const installed_extension *find_extension(const browser_profile &profile, const std::string &id);

// Rewrites the JSON file at path (a test's own copy) after edit has changed
// its document.
void edit_json_file(const std::string &path, const std::function<void(cJSON *)> &edit);

// The member of document at the path of names, such as {"extensions",
// "settings"}; null when one is missing.
cJSON *json_at(cJSON *document, std::initializer_list<const char *> names);

// Every file and directory below root (symbolic links not followed), each
// with its type, size, modification time and content: two states compare
// equal only when nothing below root changed.
std::map<std::string, std::string> tree_state(const std::string &root);
