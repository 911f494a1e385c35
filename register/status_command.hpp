#pragma once

#include "register_options.hpp"

// status: per browser, whether it is installed, its manifest and who wrote
// it, the wrapper of a Flatpak browser, the host named and its answer to -h.
// Gives 0 when at least one browser is registered and none is broken.
int run_status(const register_options &options);
