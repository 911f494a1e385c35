/*
 * Checks how a sandboxed browser reaches the host. check_flatpak runs through checks on the
 * wrapper, where the first one that fails gives the single FAIL line, and only a wrapper this
 * program wrote yields a host_path. After that, whatever the wrapper's outcome, it adds a line
 * about whether the app may start programs outside its sandbox. check_snap adds one line, and only
 * when the row names a snap whose ~/snap directory exists.
 */
#include "sandbox_checks.hpp"

#include "file_access.hpp"
#include "flatpak_permission.hpp"
#include "flatpak_wrapper.hpp"
#include "own_files.hpp"
#include "program_messages.hpp"

#include <cstdlib>

bool check_flatpak(browser_doctor *doctor, const register_options &options)
{
    const std::string &wrapper = doctor->at.wrapper;
    const std::string &named = doctor->manifest.path.value;
    const std::string app = doctor->at.row->flatpak_app;
    // Cleared first, so that every failing branch leaves it empty and the function gives false.
    doctor->host_path.clear();
    if (named != wrapper) {
        add_line(doctor, check_status::fail, "sandbox",
                 doctor->at.manifest + " names " + named +
                     ", which the sandbox cannot start outside it, instead of the wrapper " +
                     wrapper + "; " + doctor->fix);
    } else if (!path_present(wrapper)) {
        add_line(doctor, check_status::fail, "sandbox",
                 "no wrapper at " + wrapper + ", which " + doctor->at.manifest + " names; " +
                     doctor->fix);
    } else if (!is_executable(wrapper) || is_directory(wrapper)) {
        add_line(doctor, check_status::fail, "sandbox",
                 "the wrapper " + wrapper + " is not executable; " + doctor->fix);
    } else if (!is_own_file(wrapper) || read_wrapped_host(wrapper).empty()) {
        // A wrapper this program wrote that yields no host path counts as foreign too, so --force
        // is suggested.
        add_line(doctor, check_status::fail, "sandbox",
                 "the wrapper " + wrapper + " was not written by " + program_name +
                     "; run: " + program_name + " --force" + options.repeated + " install " +
                     doctor->at.row->name);
    } else {
        doctor->host_path = read_wrapped_host(wrapper);
        add_line(doctor, check_status::pass, "sandbox",
                 "the wrapper " + wrapper + " starts " + doctor->host_path +
                     " outside the sandbox");
    }
    // Checked even after a wrapper failure, so both problems show at once.
    if (flatpak_spawn_allowed(app))
        add_line(doctor, check_status::pass, "sandbox",
                 app + " may start the host outside its sandbox (it may talk to "
                       "org.freedesktop.Flatpak)");
    else
        add_line(doctor, check_status::fail, "sandbox",
                 app +
                     " may not start programs outside its sandbox, which the host must do to "
                     "start your editor; if you accept that real weakening of the sandbox, run: " +
                     flatpak_grant_command(app));
    // Depends only on the wrapper branch: a denied permission still gives true when a host path
    // was read.
    return !doctor->host_path.empty();
}

void check_snap(browser_doctor *doctor, const register_options &options)
{
    const std::string snap = doctor->at.row->snap;
    const char *home = getenv("HOME");
    // With HOME unset, the path tested is /snap/NAME.
    if (snap.empty() || !is_directory(std::string(home ? home : "") + "/snap/" + snap))
        return;
    // Only the firefox snap gets PASS with a portal hint; every other snap gets WARN.
    if (snap == "firefox")
        add_line(doctor, check_status::pass, "sandbox",
                 "Firefox is a snap here: it reaches hosts in " + doctor->at.hosts_dir +
                     " through a portal that asks you once; if you refused or missed that "
                     "prompt, run: flatpak permission-set webextensions " +
                     options.name + " snap.firefox yes");
    else
        add_line(doctor, check_status::warn, "sandbox",
                 "whether the " + snap +
                     " snap may start a host outside it depends on its release; if the "
                     "extension cannot connect, use " +
                     snap + " from another package");
}
