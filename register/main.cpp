// zuraze-host-register: registers zuraze-host with the browsers of one user
// (writes, lists and removes the native messaging manifests in the user's
// own browser directories), checks that each one can reach it (doctor), and
// prints the manifest that the build installs system-wide (manifest).
#include "browser_table.hpp"
#include "build_settings.hpp"
#include "doctor_command.hpp"
#include "file_access.hpp"
#include "install_command.hpp"
#include "manifest_document.hpp"
#include "program_location.hpp"
#include "program_messages.hpp"
#include "register_options.hpp"
#include "stand_in_editor.hpp"
#include "status_command.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

bool has_control_character(const std::string &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; });
}

int run_command(const register_options &options, const std::string &host, const std::string &self)
{
    switch (options.command) {
    case register_command::install:
        return run_install(options, host);
    case register_command::uninstall:
        return run_uninstall(options);
    case register_command::status:
        return run_status(options);
    case register_command::doctor:
        return run_doctor(options, host, self);
    case register_command::manifest:
    case register_command::none:
        break;
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (is_stand_in_editor_call(argc, argv))
        return run_stand_in_editor(argv);
    // A program that exits before it reads its input must not end this one.
    signal(SIGPIPE, SIG_IGN);

    register_options options;
    std::string error;
    if (!parse_register_options(argc, argv, &options, &error))
        return print_usage_error(error);
    if (options.help) {
        print_usage();
        return 0;
    }
    if (options.version) {
        printf("%s %s\n", program_name, register_version);
        return 0;
    }
    const std::string self = program_path(argv[0]);
    const std::string host =
        absolute_path(options.host.empty() ? directory_of(self) + "/zuraze-host" : options.host);
    if (has_control_character(host))
        return print_usage_error("the host's path must not hold control characters");
    if (options.command == register_command::manifest) {
        const browser_row *row = find_browser(options.browsers[0]);
        const std::vector<std::string> &ids =
            row->family == browser_family::firefox ? options.firefox_ids : options.chromium_ids;
        fputs(render_manifest(row->family, options.name, host, ids).c_str(), stdout);
        return 0;
    }
    const char *home = getenv("HOME");
    if (!home || !*home)
        return print_failure("HOME is not set");
    return run_command(options, host, self);
}
