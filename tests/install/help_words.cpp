/*
 * Splits --help text into sets by the shape of each line: two-space-indented lowercase words
 * before an "Options:" line are commands, indented dash words after it are options, and the words
 * on a "Browsers:" line and its indented continuation lines are browsers. help_words merges the
 * three sets.
 */
#include "help_words.hpp"

#include <regex>
#include <sstream>

help_lists parse_help(const std::string &help)
{
    help_lists lists;
    std::istringstream lines(help);
    bool options = false;
    bool browsers = false;
    const std::regex command(R"(^  ([a-z]+)  .*)");
    const std::regex option(R"(^  (-[-a-z]+)(, (-[-a-z]+))?.*)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        // Continuation lines are any that start with two spaces; the first other line ends the
        // browser list.
        if (line.rfind("Browsers:", 0) == 0 || (browsers && line.rfind("  ", 0) == 0)) {
            browsers = true;
            std::istringstream names(line.rfind("Browsers:", 0) == 0 ? line.substr(9) : line);
            for (std::string browser; names >> browser;)
                lists.browsers.insert(browser);
            continue;
        }
        browsers = false;
        if (line == "Options:") {
            options = true;
        } else if (!options && std::regex_match(line, match, command)) {
            lists.commands.insert(match[1]);
        } else if (options && std::regex_match(line, match, option)) {
            lists.options.insert(match[1]);
            // A line like "  -h, --help" yields both spellings.
            if (match[3].matched)
                lists.options.insert(match[3]);
        }
    }
    return lists;
}

std::set<std::string> help_words(const std::string &help)
{
    help_lists lists = parse_help(help);
    std::set<std::string> words = lists.commands;
    words.insert(lists.options.begin(), lists.options.end());
    words.insert(lists.browsers.begin(), lists.browsers.end());
    return words;
}
