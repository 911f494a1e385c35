#include "ini_text.hpp"

namespace {

constexpr const char *not_a_line = " is not a [section], KEY=VALUE or a comment";

// What parse_ini_text knows between lines.
struct ini_parse {
    std::vector<ini_section> sections;
    std::map<std::string, size_t> section_index;
    // False before the first header and after a malformed one: entries then
    // belong nowhere.
    bool in_section = false;
    size_t current = 0; // an index, not a pointer: sections grows
};

// The line of text from start to end, without the white space before it
// and a CR after it.
std::string trimmed_line(const std::string &text, size_t start, size_t end)
{
    size_t first = text.find_first_not_of(" \t", start);
    if (end > start && text[end - 1] == '\r')
        --end;
    return first < end ? text.substr(first, end - first) : std::string();
}

// Takes a line that is neither empty nor a comment; gives what is wrong with
// it (to follow "line N"), or nothing.
std::string take_line(ini_parse &parse, const std::string &line)
{
    if (line.find('\0') != std::string::npos)
        return " holds a NUL byte";
    if (line[0] == '[') {
        size_t close = line.find(']');
        // Firefox takes no section from "[name" or "[name]more".
        parse.in_section = close != std::string::npos && close + 1 == line.size();
        if (!parse.in_section)
            return not_a_line;
        auto known = parse.section_index.emplace(line.substr(1, close - 1), parse.sections.size());
        if (known.second)
            parse.sections.push_back({known.first->first, {}});
        parse.current = known.first->second;
        return "";
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return not_a_line;
    if (!parse.in_section)
        return " is outside any [section]";
    parse.sections[parse.current].values[line.substr(0, equals)] = line.substr(equals + 1);
    return "";
}

} // namespace

std::vector<ini_section> parse_ini_text(const std::string &text, problem_list &problems)
{
    ini_parse parse;
    size_t line_number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trimmed_line(text, start, end);
        start = end + 1;
        ++line_number;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        std::string wrong = take_line(parse, line);
        if (!wrong.empty())
            note_problem(problems, "line " + std::to_string(line_number) + wrong);
    }
    return parse.sections;
}

const std::string *ini_value(const ini_section &section, const std::string &key)
{
    auto found = section.values.find(key);
    return found == section.values.end() ? nullptr : &found->second;
}
