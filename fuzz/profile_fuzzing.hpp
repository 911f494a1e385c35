#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "problem_lines.hpp"

// What the fuzz targets of the profile readers share: the checks that hold
// for every input, whatever it is.

inline void require(bool holds)
{
    if (!holds)
        abort();
}

inline std::string fuzzed_text(const uint8_t *data, size_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

// A reader keeps a few problems and counts the rest; each becomes one line
// that names the file.
inline void check_problems(const problem_list &problems)
{
    require(problems.whats.size() <= problem_lines_per_file);
    require(problems.count >= problems.whats.size());
    require(problems.count == problems.whats.size() ||
            problems.whats.size() == problem_lines_per_file);
    std::vector<std::string> lines;
    add_problem_lines(lines, "/p/file", problems);
    require(lines.size() == problems.whats.size() + (problems.count > problems.whats.size()));
    for (const std::string &line : lines) {
        require(line.compare(0, 9, "/p/file: ") == 0);
        for (char c : line)
            require(static_cast<unsigned char>(c) >= ' ' && c != '\x7f');
    }
}
