#pragma once

#include <string>
#include <sys/types.h>

// Writes content to target whole or not at all: into a new temporary file
// beside it, with mode (whatever the umask), then renamed over it. Gives false
// when any step fails, leaving no temporary file behind.
bool write_file_atomically(const std::string &target, const std::string &content, mode_t mode);
