#pragma once

#include <map>
#include <string>
#include <vector>

#include "problem_lines.hpp"

// The text of an INI file as Firefox reads its profiles.ini.

struct ini_section {
    std::string name;
    std::map<std::string, std::string> values; // by key; of a key given twice, the last value
};

// Parses text into its sections, in the order they first appear; a section
// given twice is one. A line is "[NAME]", "KEY=VALUE" (split at the first
// '='), empty, or a comment starting with ';' or '#'; white space at its
// start and a CR at its end do not count. Notes in problems "line N is not a
// [section], KEY=VALUE or a comment" for a line that is none of these, "line
// N holds a NUL byte", and "line N is outside any [section]" for an entry
// that no section header comes before; such lines are left out, as Firefox
// leaves them out. Takes time in proportion to the text's size (times the
// logarithm of the number of sections and keys).
std::vector<ini_section> parse_ini_text(const std::string &text, problem_list &problems);

// The value of key in section, or null.
const std::string *ini_value(const ini_section &section, const std::string &key);
