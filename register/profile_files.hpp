#pragma once

#include <string>
#include <vector>

#include "file_snapshot.hpp"
#include "installed_extensions.hpp"
#include "problem_lines.hpp"

// The files and directories of a browser's profiles, as the readers of
// firefox_profiles and chromium_profiles look at them.

// directory/name, with one slash between them.
std::string joined_path(const std::string &directory, const std::string &name);

// Whether a missing file is a problem.
enum class profile_file_need {
    optional,
    required,
};

// read_file_snapshot of file with profile_file_size_limit; when it fails, or
// is missing and required, adds "FILE: WHY" (or "FILE: is missing") to lines,
// as add_problem_lines does.
snapshot_result read_profile_file(const std::string &file, profile_file_need need,
                                  std::string &text, std::vector<std::string> &lines);

// The profiles of listed whose directory exists. Notes each of the others
// in problems: "profile \"NAME\" is listed, but its directory \"PATH\" is
// missing" (or "is not a directory").
std::vector<browser_profile> existing_profiles(std::vector<browser_profile> listed,
                                               problem_list &problems);
