#pragma once

#include <string>
#include <vector>

// The ways a test breaks a file of its own copy of a profile, as a disk, a
// crash, a careless hand or a hostile program might.

// All 256 byte values, twice: binary, with a NUL byte first.
std::string binary_garbage();

// Makes the file at path sparse and one byte larger than the readers take.
void make_huge(const std::string &path);

// Replaces what is at path with a FIFO that nobody writes.
void replace_with_fifo(const std::string &path);

// Replaces what is at path with a symbolic link to /dev/zero, which never
// ends.
void replace_with_dev_zero(const std::string &path);

// Cuts the file at path after the first half of its bytes.
void cut_in_half(const std::string &path);

// Whether one of lines starts with prefix.
bool has_line_starting(const std::vector<std::string> &lines, const std::string &prefix);
