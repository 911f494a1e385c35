/*
 * Turns a description into a test name by keeping letters and digits and folding each run of
 * anything else into a single '_', with none at either end.
 */
#include "case_names.hpp"

#include <cctype>

std::string case_name(const std::string &description)
{
    std::string name;
    for (char c : description) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}
