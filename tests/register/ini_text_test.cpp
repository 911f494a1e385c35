#include "ini_text.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The sections as one line: "[a] k=v j=w | [b]".
std::string rendered(const std::vector<ini_section> &sections)
{
    std::string line;
    for (const ini_section &section : sections) {
        line += (line.empty() ? "[" : " | [") + section.name + "]";
        for (const auto &value : section.values)
            line += " " + value.first + "=" + value.second;
    }
    return line;
}

struct ini_case {
    std::string text;
    const char *sections;
    std::vector<std::string> problems;
};

const ini_case ini_cases[] = {
    {"", "", {}},
    {"[a]\nk=v\n", "[a] k=v", {}},
    {"[a]\r\nk=v\r\n", "[a] k=v", {}},
    {"  [a]\n\tk=v", "[a] k=v", {}},
    {"; comment\n# comment\n[a]\n;k=v\n   # k=v\n\n", "[a]", {}},
    {"[a]\nk=v=w\nempty=\n", "[a] empty= k=v=w", {}},
    {"[a]\nk=v\rw\n", "[a] k=v\rw", {}},
    {"[a]\nk=1\n[b]\nx=2\n[a]\nk=3\nj=4\n", "[a] j=4 k=3 | [b] x=2", {}},
    {"[]\nk=v\n", "[] k=v", {}},
    {"k=v\n[a]\n", "[a]", {"line 1 is outside any [section]"}},
    {"[a]\njunk\n=v\n",
     "[a]",
     {"line 2 is not a [section], KEY=VALUE or a comment",
      "line 3 is not a [section], KEY=VALUE or a comment"}},
    // Firefox takes no section from a malformed header: its entries belong
    // nowhere.
    {"[a\nk=v\n[b]x\nj=1\n[c]\nm=2\n",
     "[c] m=2",
     {"line 1 is not a [section], KEY=VALUE or a comment", "line 2 is outside any [section]",
      "line 3 is not a [section], KEY=VALUE or a comment", "line 4 is outside any [section]"}},
    {std::string("[a]\nk=v\0w\nj=1\n", 14), "[a] j=1", {"line 2 holds a NUL byte"}},
};

TEST(ParseIniText, ReadsSectionsAndEntriesAsFirefoxDoes)
{
    for (const ini_case &test : ini_cases) {
        SCOPED_TRACE(testing::PrintToString(test.text));
        problem_list problems;
        std::vector<ini_section> sections = parse_ini_text(test.text, problems);
        EXPECT_EQ(rendered(sections), test.sections);
        EXPECT_EQ(problems.whats, test.problems);
    }
}

TEST(IniValue, GivesAKeysValueOrNull)
{
    problem_list problems;
    std::vector<ini_section> sections = parse_ini_text("[a]\nk=v\nempty=\n", problems);
    ASSERT_EQ(sections.size(), 1U);
    ASSERT_NE(ini_value(sections[0], "k"), nullptr);
    EXPECT_EQ(*ini_value(sections[0], "k"), "v");
    ASSERT_NE(ini_value(sections[0], "empty"), nullptr);
    EXPECT_EQ(*ini_value(sections[0], "empty"), "");
    EXPECT_EQ(ini_value(sections[0], "K"), nullptr);
}

// A huge file of sections takes a moment (half a second here), where a
// parser that looked each one up among all before it would take many
// minutes: the bound is a hundred times the usual time.
TEST(ParseIniText, TakesTimeInProportionToTheText)
{
    std::string text;
    for (int number = 0; number < 200000; ++number)
        text += "[s" + std::to_string(number) + "]\nk" + std::to_string(number) + "=v\n";
    problem_list problems;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(parse_ini_text(text, problems).size(), 200000U);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

} // namespace
