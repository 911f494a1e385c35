#pragma once

#include <string>

// Every from in text replaced by to, such as a placeholder in a table.
std::string replace_all(std::string text, const std::string &from, const std::string &to);

// True when out has line as a whole line.
bool has_line(const std::string &out, const std::string &line);
