/*
 * Implements status. For each selected browser it prints a present manifest's details through
 * show_registered, or else "not registered" or "not installed". show_registered follows this
 * program's Flatpak wrapper to the host it starts, and look_at_host grades that host. The exit
 * status is 0 only when at least one manifest is registered and none is broken.
 */
#include "status_command.hpp"

#include "browser_table.hpp"
#include "file_access.hpp"
#include "flatpak_wrapper.hpp"
#include "host_answer.hpp"
#include "manifest_document.hpp"
#include "own_files.hpp"
#include "program_messages.hpp"

#include <cstdio>

namespace {

struct host_state_line {
    bool registered = false;
    std::string state;
    std::string answer;
};

// The checks run in order and the first failing one sets state. Only a host that answers -h is
// registered, and its answer is kept for the help line.
host_state_line look_at_host(const manifest_reading &manifest, const std::string &path)
{
    host_state_line line;
    if (!manifest.read)
        line.state = "the manifest cannot be read";
    else if (manifest.json == manifest_json::invalid)
        line.state = "the manifest is not valid JSON";
    else if (manifest.json == manifest_json::not_object)
        line.state = "the manifest is not a JSON object";
    else if (path.empty())
        line.state = "no path in the manifest";
    else if (!is_regular_file(path))
        line.state = "missing";
    else if (!is_executable(path))
        line.state = "not executable";
    else if (answers_as_host(path, &line.answer))
        line = {true, "executable", line.answer};
    else
        line = {false, "executable", "no answer from the host to -h"};
    return line;
}

// Prints one registered browser; gives true when it works.
bool show_registered(const browser_location &at)
{
    manifest_reading manifest = read_manifest_file(at.manifest);
    // A "path" member that is not a string is treated as absent.
    std::string path = manifest.path.kind == member_kind::string ? manifest.path.value : "";
    std::string wrapper;
    // The wrapper is followed only when it is this location's and was written by this program. Any
    // other path is checked as the host itself.
    if (!at.wrapper.empty() && path == at.wrapper && is_own_file(at.wrapper)) {
        wrapper = at.wrapper;
        path = read_wrapped_host(wrapper);
    }
    host_state_line host = look_at_host(manifest, path);
    printf("%s: %s\n", at.row->name, host.registered ? "registered" : "broken");
    printf("  manifest: %s (%s by %s)\n", at.manifest.c_str(),
           is_own_file(at.manifest) ? "written" : "not written", program_name);
    if (!wrapper.empty())
        printf("  wrapper: %s\n", wrapper.c_str());
    printf("  host: %s (%s)\n", path.empty() ? "?" : path.c_str(), host.state.c_str());
    if (!host.answer.empty())
        printf("  help: %s\n", host.answer.c_str());
    return host.registered;
}

} // namespace

int run_status(const register_options &options)
{
    int registered = 0;
    int broken = 0;
    for (const browser_row *row : selected_browsers(options.browsers)) {
        browser_location at = locate_browser(*row, options.name);
        // A manifest is shown even when the browser itself is not installed.
        if (path_present(at.manifest)) {
            (show_registered(at) ? registered : broken)++;
        } else if (browser_installed(at)) {
            printf("%s: not registered\n  manifest: none at %s\n", row->name, at.manifest.c_str());
        } else {
            printf("%s: not installed (no %s)\n", row->name, at.config_dirs[0].c_str());
        }
    }
    // For example, one registered and one broken gives 1, and no manifests at all gives 1.
    return broken == 0 && registered > 0 ? 0 : 1;
}
