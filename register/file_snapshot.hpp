#pragma once

#include <cstddef>
#include <string>

// The largest file of a browser's profile that the readers take. Real ones
// are far smaller (a few kB to a few MB); the cap keeps a broken or hostile
// file from costing the memory of its parsed form, some 40 times its size.
constexpr size_t profile_file_size_limit = size_t{32} * 1024 * 1024;

enum class snapshot_result {
    read,    // content holds the whole file
    missing, // the file, or a directory on its way, does not exist
    failed,  // why says what went wrong
};

// Reads the regular file at path whole, once, into content: what one open
// descriptor gives, so a file that the browser replaces meanwhile is read as
// it was. Never writes, locks or waits: a FIFO or a device is refused, not
// read. Gives failed, with why as "cannot be read: ERROR", "is not a regular
// file" or "is larger than N MiB; not read" (in bytes when limit is no whole
// number of MiB), after which content is unspecified.
snapshot_result read_file_snapshot(const std::string &path, size_t limit, std::string &content,
                                   std::string &why);
