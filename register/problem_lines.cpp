/*
 * Collects the problems of one file by counting every one and keeping only the first
 * problem_lines_per_file texts. It then turns them into one-line "FILE: what" report lines.
 * quoted_value shortens a value from the file for such a text.
 */
#include "problem_lines.hpp"

#include <utility>

void note_problem(problem_list &problems, std::string what)
{
    if (problems.whats.size() < problem_lines_per_file)
        problems.whats.push_back(std::move(what));
    ++problems.count;
}

namespace {

std::string one_line(std::string line)
{
    for (char &c : line) {
        // Bytes below a blank, and DEL, become '?'. Bytes from 0x80 up, UTF-8 included, stay.
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
            c = '?';
    }
    return line;
}

constexpr size_t quoted_bytes = 80;

// The bytes after the first of a UTF-8 sequence are 10xxxxxx.
constexpr unsigned char continuation_mask = 0xc0;
constexpr unsigned char continuation_bits = 0x80;

} // namespace

void add_problem_lines(std::vector<std::string> &lines, const std::string &file,
                       const problem_list &problems)
{
    std::string prefix = file + ": ";
    for (const std::string &what : problems.whats)
        lines.push_back(one_line(prefix + what));
    // With 7 problems and 5 kept, left is 2, and the line reads "FILE: 2 more problems".
    if (problems.count > problems.whats.size()) {
        size_t left = problems.count - problems.whats.size();
        std::string line = prefix;
        line += std::to_string(left);
        line += left == 1 ? " more problem" : " more problems";
        lines.push_back(one_line(line));
    }
}

std::string quoted_value(const std::string &value)
{
    if (value.size() <= quoted_bytes)
        return "\"" + value + "\"";
    size_t cut = quoted_bytes;
    // Steps back over continuation bytes, so the cut lands before a sequence's first byte. With a
    // 3-byte character at bytes 79 to 81, cut becomes 79.
    while (cut > 0 &&
           (static_cast<unsigned char>(value[cut]) & continuation_mask) == continuation_bits)
        --cut;
    return "\"" + value.substr(0, cut) + "...\"";
}
