#pragma once

#include <string>
#include <vector>

#include "installed_extensions.hpp"
#include "problem_lines.hpp"

// The profiles of a Chromium-family browser: those that the Local State of
// its user data directory lists, each with the extensions of its
// Preferences and Secure Preferences. Only reads.

// Reads text, the whole of the Local State in the directory user_data_dir,
// and gives the profiles of "profile.info_cache" in its order, without
// extensions: each key is a profile's directory below user_data_dir, and its
// "name" the profile's name (else the key). Notes in problems what is wrong;
// a key that is no plain directory name ("", ".", "..", or one holding '/')
// is left out. Looks at no file.
std::vector<browser_profile> chromium_profiles_from_local_state(const std::string &text,
                                                                const std::string &user_data_dir,
                                                                problem_list &problems);

// Scans the browser whose user data directory is user_data_dir (such as
// ~/.config/chromium): found tells whether its Local State exists. A listed
// profile whose directory is missing is a problem (naming Local State) and
// is left out. Each profile's extensions are those of its Secure Preferences
// and then those of its Preferences (which the browser writes in every
// profile: a missing one is a problem; Secure Preferences may be missing).
// Each file is read once, whole, and at most profile_file_size_limit bytes
// of it: see read_file_snapshot.
profile_scan scan_chromium_profiles(const std::string &user_data_dir);
