/*
 * Decides whether a Flatpak app may talk to org.freedesktop.Flatpak. It first runs flatpak info
 * --show-permissions for the app. Only if that shows no grant does it read the user's and the
 * system's override files. Both sources are judged by grants_spawn, which matches one exact line.
 * flatpak_grant_command only builds the command's text and runs nothing.
 */
#include "flatpak_permission.hpp"

#include "child_process.hpp"
#include "file_access.hpp"
#include "host_answer.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Override files are a few lines; a bigger one is not looked into.
constexpr size_t largest_override_file = size_t{1024} * 1024;

// A line "org.freedesktop.Flatpak=talk" (or =own), as both flatpak info and
// the override files write it.
bool grants_spawn(const std::string &text)
{
    // The added newlines let the first and last lines match like any other, so a file holding just
    // "org.freedesktop.Flatpak=talk" with no newline still counts; a line with trailing spaces
    // does not.
    const std::string lines = "\n" + text + "\n";
    return lines.find("\norg.freedesktop.Flatpak=talk\n") != std::string::npos ||
           lines.find("\norg.freedesktop.Flatpak=own\n") != std::string::npos;
}

bool shown_by_flatpak(const std::string &app)
{
    // Without flatpak on PATH the answer rests on the override files alone.
    std::string flatpak = find_on_path("flatpak");
    if (flatpak.empty())
        return false;
    child_run info;
    info.argv = {flatpak, "info", "--show-permissions", app};
    run_children({&info}, answer_seconds);
    // Only standard output is searched; the child's exit status and timeout are not looked at.
    return grants_spawn(info.out);
}

std::string data_home()
{
    const char *data = getenv("XDG_DATA_HOME");
    // An empty XDG_DATA_HOME counts as unset, as in the XDG base directory rules.
    if (data && *data)
        return data;
    const char *home = getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

} // namespace

bool flatpak_spawn_allowed(const std::string &app)
{
    if (shown_by_flatpak(app))
        return true;
    std::vector<std::string> files;
    // Four files in order: user per-app, user global, system per-app, system global. A grant in
    // any one is enough, and a missing or oversized file counts as no grant.
    for (std::string dir : {data_home(), std::string("/var/lib")}) {
        dir += "/flatpak/overrides/";
        files.push_back(dir + app);
        files.push_back(dir + "global");
    }
    return std::any_of(files.begin(), files.end(), [](const std::string &file) {
        std::string text;
        std::string error;
        return read_small_file(file, largest_override_file, &text, &error) && grants_spawn(text);
    });
}

std::string flatpak_grant_command(const std::string &app)
{
    return "flatpak override --user --talk-name=org.freedesktop.Flatpak " + app;
}
