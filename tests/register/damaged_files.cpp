/*
 * Helpers that spoil a file of a test's own profile copy in place, or produce bad content, for
 * tests of the profile readers. make_huge and replace_with_fifo throw std::runtime_error when the
 * system call fails.
 */
#include "damaged_files.hpp"

#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "file_snapshot.hpp"
#include "profile_fixtures.hpp"
#include "scratch_dir.hpp"

namespace fs = std::filesystem;

std::string binary_garbage()
{
    std::string bytes;
    for (int round = 0; round < 2; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes += static_cast<char>(value);
    }
    return bytes;
}

void make_huge(const std::string &path)
{
    // truncate grows the file to the limit plus one byte without writing any data. A missing path
    // fails and throws.
    if (truncate(path.c_str(), static_cast<off_t>(profile_file_size_limit + 1)) != 0)
        throw std::runtime_error("cannot make huge " + path);
}

void replace_with_fifo(const std::string &path)
{
    // mkfifo fails when something already has the name, so whatever is there is removed first.
    fs::remove_all(path);
    if (mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("cannot make a FIFO " + path);
}

void replace_with_dev_zero(const std::string &path)
{
    fs::remove_all(path);
    fs::create_symlink("/dev/zero", path);
}

void cut_in_half(const std::string &path)
{
    std::string text = read_file(path);
    write_whole_file(path, text.substr(0, text.size() / 2));
}

bool has_line_starting(const std::vector<std::string> &lines, const std::string &prefix)
{
    for (const std::string &line : lines) {
        // A line shorter than prefix yields a shorter substring and so never matches.
        if (line.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}
