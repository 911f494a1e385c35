#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A reader notes what is wrong with a file in a problem_list; the scan turns
// it into problem lines, "FILE: what is wrong".

// At most this many lines about one file: a broken file with thousands of bad
// entries still gives a report that a person reads, and the list stays small.
constexpr size_t problem_lines_per_file = 5;

struct problem_list {
    std::vector<std::string> whats; // the first problem_lines_per_file problems
    size_t count = 0;               // all of them
};

// Counts a problem, and keeps its text if it is among the first.
void note_problem(problem_list &problems, std::string what);

// Adds a line "FILE: WHAT" to lines for each problem kept, then
// "FILE: N more problems" for those that were only counted. Control
// characters in a line (a file name or a value from a broken file may hold a
// line break) become '?', so that each stays one line.
void add_problem_lines(std::vector<std::string> &lines, const std::string &file,
                       const problem_list &problems);

// A value from a file, such as an ID or a name, for a problem text: in double
// quotes, cut to its first 80 bytes (then "...") without splitting a UTF-8
// sequence.
std::string quoted_value(const std::string &value);
