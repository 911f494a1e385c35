#pragma once

#include <cstddef>
#include <string>

// Questions about a path, as test(1) asks them, and whole reads of the small
// files that users and browsers write.

// Something is there, a dangling symbolic link included.
bool path_present(const std::string &path);
// Something is there, after following links.
bool path_resolves(const std::string &path);
// A directory, or a link to one.
bool is_directory(const std::string &path);
// A regular file, or a link to one.
bool is_regular_file(const std::string &path);
// The caller may execute it.
bool is_executable(const std::string &path);

// Reads the regular file at path whole into *content, if it holds at most
// max_size bytes. Never waits: a FIFO or a device is refused unread. Gives
// false with *error set to what is wrong, naming the path ("cannot read PATH:
// Permission denied", "PATH is not a regular file", "PATH is larger than N
// bytes").
bool read_small_file(const std::string &path, size_t max_size, std::string *content,
                     std::string *error);

// The directory part of path ("." for none, "/" for the root).
std::string directory_of(const std::string &path);
