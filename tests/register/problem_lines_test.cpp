/*
 * Tests how problems are reported. note_problem collects messages in a problem_list.
 * add_problem_lines appends up to problem_lines_per_file of them after the existing lines, each
 * prefixed with the file's path, then one line that counts the rest. quoted_value shortens a value
 * for such lines without splitting a multi-byte character.
 */
#include "problem_lines.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(AddProblemLines, ShowsTheFirstProblemsOfAFileAndCountsTheRest)
{
    // The counts run from none to many, so the expected lines below cover both the shown-only case
    // and the counted-rest case.
    for (size_t count : {0U, 1U, 5U, 6U, 1000U}) {
        SCOPED_TRACE(count);
        problem_list problems;
        for (size_t number = 1; number <= count; ++number)
            note_problem(problems, "problem " + std::to_string(number));
        // Lines already present are kept, and the problem lines are appended after them.
        std::vector<std::string> lines{"an earlier line"};
        add_problem_lines(lines, "/p/file", problems);

        std::vector<std::string> expected{"an earlier line"};
        for (size_t number = 1; number <= count && number <= problem_lines_per_file; ++number)
            expected.push_back("/p/file: problem " + std::to_string(number));
        // Exactly one hidden problem reads "1 more problem" in the singular. More than one use the
        // plural with the hidden count, for example 1000 minus the limit.
        if (count == problem_lines_per_file + 1)
            expected.emplace_back("/p/file: 1 more problem");
        if (count > problem_lines_per_file + 1)
            expected.push_back("/p/file: " + std::to_string(count - problem_lines_per_file) +
                               " more problems");
        EXPECT_EQ(lines, expected);
    }
}

TEST(AddProblemLines, KeepsEachProblemOnOneLine)
{
    problem_list problems;
    note_problem(problems, "an ID \"a\nb\" with\ttab, \x7f and \r");
    std::vector<std::string> lines;
    add_problem_lines(lines, "/p/odd\nname", problems);
    // The newline, tab, DEL and CR in the message, and the newline in the path, each become "?".
    EXPECT_EQ(lines, std::vector<std::string>{"/p/odd?name: an ID \"a?b\" with?tab, ? and ?"});
}

TEST(QuotedValue, CutsLongValuesBetweenCharacters)
{
    EXPECT_EQ(quoted_value(""), "\"\"");
    EXPECT_EQ(quoted_value(std::string(80, 'a')), "\"" + std::string(80, 'a') + "\"");
    // 81 bytes are cut to the first 80, and "..." goes inside the closing quote.
    EXPECT_EQ(quoted_value(std::string(81, 'a')), "\"" + std::string(80, 'a') + "...\"");
    // "é" is two bytes, the 80th and 81st: it goes whole.
    EXPECT_EQ(quoted_value(std::string(79, 'a') + "\xc3\xa9" + "bc"),
              "\"" + std::string(79, 'a') + "...\"");
    // With 78 bytes of "a" first, the two-byte character ends at byte 80 and fits whole.
    EXPECT_EQ(quoted_value(std::string(78, 'a') + "\xc3\xa9" + "bc"),
              "\"" + std::string(78, 'a') + "\xc3\xa9...\"");
}

} // namespace
