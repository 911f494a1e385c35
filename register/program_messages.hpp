#pragma once

#include <string>

constexpr const char program_name[] = "zuraze-host-register";

// "zuraze-host-register: MESSAGE" on standard error; gives 1, the status of a
// failure.
int print_failure(const std::string &message);

// The same for a wrong command line, pointing to --help; gives 2.
int print_usage_error(const std::string &message);

// The help of --help.
void print_usage();
