#pragma once

#include "register_options.hpp"

#include <string>

// install: checks that host (absolute) is zuraze-host, then writes the
// manifest (and for a Flatpak browser the wrapper) of each browser named, or
// else of each one installed; nothing at all when one file in the way is
// another's and --force is not given, or is a directory. Prints each path it
// writes. Gives the exit status.
int run_install(const register_options &options, const std::string &host);

// uninstall: removes the manifests and wrappers that install wrote, and
// their directory when that leaves it empty. Gives the exit status.
int run_uninstall(const register_options &options);
