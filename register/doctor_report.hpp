#pragma once

#include <string>
#include <vector>

// doctor's findings: one line per check, "STATUS [BROWSER ]CHECK: MESSAGE",
// then a summary; or all of it as one JSON document.

enum class check_status { pass, warn, fail };

struct check_line {
    check_status status;
    std::string browser; // empty for a check of no browser
    std::string check;
    std::string message; // what is wrong and what to do
};

// Prints the lines on standard output, as text or as JSON, each message on
// one line: a control character in it becomes a blank, and DEL, a C1
// control or a byte that is not UTF-8 becomes '?'. Gives the number of FAILs.
int print_report(const std::vector<check_line> &lines, bool json);
