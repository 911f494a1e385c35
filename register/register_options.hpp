#pragma once

#include <string>
#include <vector>

enum class register_command { none, install, uninstall, status, doctor, manifest };

// The command line of zuraze-host-register: options anywhere before a lone
// "--", the first other word the command, the words after it browsers.
struct register_options {
    bool help = false;
    bool version = false;
    register_command command = register_command::none;
    std::string host; // as given; empty for the zuraze-host beside the program
    std::string name;
    std::vector<std::string> chromium_ids; // those given, else the build's
    std::vector<std::string> firefox_ids;
    bool force = false;
    bool json = false;
    std::string editor;                // doctor's --editor; empty when not given
    std::vector<std::string> browsers; // as named, each a known one
    // The options given that install takes, quoted for the shell, each after
    // a blank: doctor repeats them in the commands it suggests.
    std::string repeated;
    std::string repeated_without_ids; // the same without the IDs
};

// Reads argv[1] on. Gives false with *error set to the one-line reason,
// without the program's name, for a wrong command line; true with help or
// version set as soon as -h, --help or --version comes.
bool parse_register_options(int argc, char *const *argv, register_options *options,
                            std::string *error);
