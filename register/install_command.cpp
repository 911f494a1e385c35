/*
 * Carries out install and uninstall over the browsers that selected_browsers gives. run_install
 * works in two passes. First it checks the host, locates each browser and collects every refusal.
 * Only when there are none does it make directories and write files, so a refusal leaves nothing
 * written. is_own_file decides which files are this program's. A Flatpak browser gets a wrapper
 * script that its manifest names in place of the host. Apps lacking the spawn permission are
 * gathered for one closing piece of advice.
 */
#include "install_command.hpp"

#include "atomic_write.hpp"
#include "browser_table.hpp"
#include "file_access.hpp"
#include "flatpak_permission.hpp"
#include "flatpak_wrapper.hpp"
#include "host_answer.hpp"
#include "manifest_document.hpp"
#include "own_files.hpp"
#include "program_messages.hpp"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t manifest_mode = 0644;
constexpr mode_t wrapper_mode = 0755;
constexpr mode_t directory_mode = 0777; // less the umask, as mkdir -p makes them

// Why install may not write file for browser, or "".
std::string refusal(const std::string &browser, const std::string &file, bool force)
{
    // A directory is refused even with --force. Each refusal starts with a newline and two spaces
    // so run_install can join them into an indented list.
    if (is_directory(file))
        return "\n  " + browser + ": " + file + " is a directory";
    if (path_present(file) && !is_own_file(file) && !force)
        return "\n  " + browser + ": " + file + " exists and was not written by " + program_name;
    return "";
}

// mkdir -p: each missing directory of path.
bool make_directories(const std::string &path)
{
    // Starts at the slash after the first character, so the root is never made; for /a/b it makes
    // /a, then /a/b on the npos turn. EEXIST is accepted for every prefix, and the final
    // is_directory catches a last part that exists as a file.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), directory_mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return is_directory(path);
    }
}

// Gives 0 when the host passes, else print_failure's status, which run_install returns as its exit
// status.
int check_host(const std::string &host)
{
    std::string line;
    if (!is_regular_file(host))
        return print_failure("no host at " + host);
    if (!is_executable(host))
        return print_failure("the host at " + host + " is not executable");
    if (!answers_as_host(host, &line))
        return print_failure(host + " does not answer -h the way zuraze-host does");
    return 0;
}

void print_permission_advice(const std::vector<std::string> &apps)
{
    if (apps.empty())
        return;
    puts("The host must run outside the Flatpak sandbox to start your editor, which\n"
         "the sandbox cannot see. The wrapper does that through flatpak-spawn, which\n"
         "the sandbox allows only once you let it talk to org.freedesktop.Flatpak:");
    for (const std::string &app : apps)
        printf("  %s\n", flatpak_grant_command(app).c_str());
    puts("That lets the app start any program outside its sandbox, a real weakening\n"
         "of it: run that only if you accept this.");
}

// Writes one browser's files; gives false after the failure's message.
bool install_browser(const browser_location &at, const register_options &options,
                     const std::string &host, std::vector<std::string> *sandboxed)
{
    const char *browser = at.row->name;
    if (!make_directories(at.hosts_dir))
        return print_failure(std::string(browser) + ": could not make " + at.hosts_dir) == 0;
    std::string path = host;
    // For a Flatpak browser the wrapper is written first, and the manifest then names the wrapper
    // instead of the host.
    if (!at.wrapper.empty()) {
        if (!write_file_atomically(at.wrapper, render_wrapper(host), wrapper_mode))
            return print_failure(std::string(browser) + ": could not write " + at.wrapper) == 0;
        printf("%s: wrote %s\n", browser, at.wrapper.c_str());
        path = at.wrapper;
        // The permission is checked after writing. A missing grant does not stop the install; it
        // only adds the app to the advice printed at the end.
        if (!flatpak_spawn_allowed(at.row->flatpak_app))
            sandboxed->emplace_back(at.row->flatpak_app);
    }
    // Decided before writing, because once written the manifest counts as this program's own.
    bool replacing = path_present(at.manifest) && !is_own_file(at.manifest);
    const std::vector<std::string> &ids =
        at.row->family == browser_family::firefox ? options.firefox_ids : options.chromium_ids;
    if (!write_file_atomically(
            at.manifest, render_manifest(at.row->family, options.name, path, ids), manifest_mode))
        return print_failure(std::string(browser) + ": could not write " + at.manifest) == 0;
    if (replacing)
        printf("%s: replaced %s, which %s had not written\n", browser, at.manifest.c_str(),
               program_name);
    else
        printf("%s: wrote %s\n", browser, at.manifest.c_str());
    return true;
}

// Removes file for browser if install wrote it; gives true when it was there.
bool remove_own(const char *browser, const std::string &file)
{
    if (is_own_file(file)) {
        unlink(file.c_str());
        printf("%s: removed %s\n", browser, file.c_str());
        return true;
    }
    // A file that exists but is not this program's still gives true, so uninstall does not claim
    // there was nothing to remove.
    if (!path_present(file))
        return false;
    printf("%s: left %s alone: %s did not write it\n", browser, file.c_str(), program_name);
    return true;
}

} // namespace

int run_install(const register_options &options, const std::string &host)
{
    if (int status = check_host(host))
        return status;
    std::vector<browser_location> chosen;
    std::string refused;
    for (const browser_row *row : selected_browsers(options.browsers)) {
        browser_location at = locate_browser(*row, options.name);
        // A missing browser is fatal only when the user named browsers; when all are tried, it is
        // passed over.
        if (!browser_installed(at)) {
            if (!options.browsers.empty())
                return print_failure(std::string(row->name) + ": not found (no " +
                                     at.config_dirs[0] + "); start it once first");
            continue;
        }
        // Refusals gather for every browser before any is printed, so one message lists every file
        // in the way.
        refused += refusal(row->name, at.manifest, options.force);
        if (!at.wrapper.empty())
            refused += refusal(row->name, at.wrapper, options.force);
        chosen.push_back(at);
    }
    if (chosen.empty())
        return print_failure(
            "no supported browser found for this user (looked for: " + browser_names() + ")");
    if (!refused.empty())
        return print_failure("nothing written, since:" + refused +
                             "\nRemove those, or give --force to replace the files.");
    std::vector<std::string> sandboxed;
    // Writing stops at the first failure; files already written for earlier browsers stay.
    for (const browser_location &at : chosen)
        if (!install_browser(at, options, host, &sandboxed))
            return 1;
    print_permission_advice(sandboxed);
    return 0;
}

int run_uninstall(const register_options &options)
{
    bool found = false;
    for (const browser_row *row : selected_browsers(options.browsers)) {
        browser_location at = locate_browser(*row, options.name);
        // remove_own comes first in the ||, so it runs for every browser even once found is true.
        found = remove_own(row->name, at.manifest) || found;
        if (!at.wrapper.empty())
            found = remove_own(row->name, at.wrapper) || found;
        // rmdir does nothing unless the directory is empty, so a directory still holding other
        // manifests stays.
        rmdir(at.hosts_dir.c_str());
    }
    if (!found)
        printf("nothing to remove: no manifest named %s.json\n", options.name.c_str());
    return 0;
}
