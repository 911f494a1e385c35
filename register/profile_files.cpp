/*
 * Helps the profile readers: it joins paths, and reads one file under profile_file_size_limit,
 * turning a failure into a report line. It also keeps the listed profiles whose directory exists
 * and notes each of the others as a problem.
 */
#include "profile_files.hpp"

#include <sys/stat.h>
#include <utility>

std::string joined_path(const std::string &directory, const std::string &name)
{
    // A trailing slash is not doubled, so "a/" and "b" give "a/b". An empty directory gives "/b".
    if (!directory.empty() && directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

namespace {

std::string directory_problem(const std::string &path)
{
    // stat follows links, so a link to a directory passes. Any stat failure, not only a missing
    // path, reads as "is missing".
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return "is missing";
    if (!S_ISDIR(status.st_mode))
        return "is not a directory";
    return "";
}

} // namespace

snapshot_result read_profile_file(const std::string &file, profile_file_need need,
                                  std::string &text, std::vector<std::string> &lines)
{
    std::string why;
    snapshot_result result = read_file_snapshot(file, profile_file_size_limit, text, why);
    // An optional file that is missing gives a line only when read_file_snapshot itself set a
    // reason.
    if (result == snapshot_result::missing && need == profile_file_need::required)
        why = "is missing";
    if (!why.empty()) {
        problem_list problems;
        note_problem(problems, why);
        add_problem_lines(lines, file, problems);
    }
    return result;
}

std::vector<browser_profile> existing_profiles(std::vector<browser_profile> listed,
                                               problem_list &problems)
{
    std::vector<browser_profile> profiles;
    for (browser_profile &profile : listed) {
        std::string wrong = directory_problem(profile.path);
        if (wrong.empty()) {
            // listed is taken by value, so its profiles can be moved out. Order is kept.
            profiles.push_back(std::move(profile));
            continue;
        }
        note_problem(problems, "profile " + quoted_value(profile.name) +
                                   " is listed, but its directory " + quoted_value(profile.path) +
                                   " " + wrong);
    }
    return profiles;
}
