#pragma once

#include "register_options.hpp"

#include <string>

// doctor: checks each browser named, or else each one installed or with a
// manifest, against the options (host is the one install would register),
// then the default editor; prints one line per check and a summary, or the
// JSON document. Each distinct host is asked for -h once, and the round trips
// run side by side. self is this program, the round trips' stand-in editor.
// Gives 0 when no check failed, else 1.
int run_doctor(const register_options &options, const std::string &host, const std::string &self);
