/*
 * Replaces matches left to right, resuming after the inserted text, and matches a whole line by
 * wrapping both texts in newlines.
 */
#include "text_lines.hpp"

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

bool has_line(const std::string &out, const std::string &line)
{
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}
