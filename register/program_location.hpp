#pragma once

#include <string>

// path made absolute from the current directory as the shell names it
// ($PWD, when that is this directory), a leading "./" dropped.
std::string absolute_path(const std::string &path);

// The absolute path of this program, from argv[0]: a path as it is given, a
// bare name as $PATH finds it, else as the system tells.
std::string program_path(const char *argv0);
