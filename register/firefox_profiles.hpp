#pragma once

#include <string>
#include <vector>

#include "installed_extensions.hpp"
#include "problem_lines.hpp"

// The profiles of a Firefox-family browser: those that its profiles.ini
// lists, each with the extensions of its extensions.json. Only reads.

// Reads text, the whole of the profiles.ini in the directory root, and gives
// its profiles, [Profile0], [Profile1] and so on in the order of their
// numbers, without extensions: each named by Name= (else by its directory's
// name), its directory root/PATH when IsRelative=1, else Path= itself,
// which must then be absolute. Other sections ([General], [InstallHASH]) are
// passed over. Notes in problems a profile without a usable Path= (which is
// left out) and the lines that parse_ini_text finds wrong. Looks at no file.
std::vector<browser_profile>
firefox_profiles_from_ini(const std::string &text, const std::string &root, problem_list &problems);

// Scans the browser whose profiles.ini is in the directory root (such as
// ~/.mozilla/firefox): found tells whether that file exists. A listed
// profile whose directory is missing is a problem (naming profiles.ini) and
// is left out; a profile without extensions.json (one never started) has no
// extensions. Each file is read once, whole, and at most
// profile_file_size_limit bytes of it: see read_file_snapshot.
profile_scan scan_firefox_profiles(const std::string &root);
