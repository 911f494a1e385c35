#pragma once

#include <set>
#include <string>

// What zuraze-host-register's --help lists: the commands (the indented words
// before "Options:"), the options (the indented words that start with '-'
// after it, and what follows a comma there) and the browsers (the words
// after "Browsers:", on its line and on the indented lines that follow it).
struct help_lists {
    std::set<std::string> commands, options, browsers;
};
help_lists parse_help(const std::string &help);

// All of them in one set.
std::set<std::string> help_words(const std::string &help);
