/*
 * Checks parse_register_options on whole command lines: options in any position, options that
 * belong to doctor alone, options missing their value, and help or version flags. Each test builds
 * argv through parse and then checks either the fields of register_options or the exact error
 * text.
 */
#include "build_settings.hpp"
#include "register_options.hpp"

#include <gtest/gtest.h>

namespace {

// Copies the words, puts a program name in front, and adds a null end, so argc counts that name
// too. The char pointers stay valid because args is a local copy that outlives the call.
bool parse(std::vector<std::string> args, register_options *options, std::string *error)
{
    args.insert(args.begin(), "zuraze-host-register");
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    return parse_register_options(static_cast<int>(args.size()), argv.data(), options, error);
}

// Options anywhere before a lone "--", in any order, with the same result.
TEST(RegisterOptions, TakesOptionsBeforeOrAfterTheCommand)
{
    // The same request appears in four orders, the last with "--" ending the options, and each
    // must fill the same fields.
    const std::vector<std::vector<std::string>> lines = {
        {"--json", "--chromium-id", "ponmlkjihgfedcbaponmlkjihgfedcba", "--editor", "vim", "doctor",
         "chromium"},
        {"doctor", "chromium", "--json", "--editor", "vim", "--chromium-id",
         "ponmlkjihgfedcbaponmlkjihgfedcba"},
        {"doctor", "--json", "--editor", "vim", "chromium", "--chromium-id",
         "ponmlkjihgfedcbaponmlkjihgfedcba"},
        {"--editor", "vim", "--json", "--chromium-id", "ponmlkjihgfedcbaponmlkjihgfedcba", "--",
         "doctor", "chromium"},
    };
    for (const auto &line : lines) {
        register_options options;
        std::string error;
        ASSERT_TRUE(parse(line, &options, &error)) << error;
        EXPECT_EQ(options.command, register_command::doctor);
        EXPECT_TRUE(options.json);
        EXPECT_EQ(options.editor, "vim");
        EXPECT_EQ(options.browsers, std::vector<std::string>{"chromium"});
        EXPECT_EQ(options.chromium_ids,
                  std::vector<std::string>{"ponmlkjihgfedcbaponmlkjihgfedcba"});
        // No --firefox-id is given, so firefox_ids keeps the defaults from default_firefox_ids.
        EXPECT_EQ(options.firefox_ids, std::vector<std::string>(std::begin(default_firefox_ids),
                                                                std::end(default_firefox_ids)));
        // repeated holds only the ids given on the line, each written as " --chromium-id" followed
        // by the id in single quotes; the default firefox ids do not appear in it.
        EXPECT_EQ(options.repeated, " --chromium-id 'ponmlkjihgfedcbaponmlkjihgfedcba'");
    }
}

// The options of doctor alone, and those without their value.
TEST(RegisterOptions, RefusesDoctorsOptionsElsewhereAndMissingValues)
{
    // Each line is paired with the exact error it must produce; the fourth case shows that an
    // empty value counts as missing.
    const std::pair<std::vector<std::string>, const char *> refused[] = {
        {{"--editor", "vim", "install"}, "--editor goes with doctor only"},
        {{"status", "--json"}, "--json goes with doctor only"},
        {{"doctor", "--editor"}, "--editor needs a value"},
        {{"doctor", "--editor", ""}, "--editor needs a value"},
        {{"doctor", "--host"}, "--host needs a value"},
    };
    for (const auto &[line, message] : refused) {
        register_options options;
        std::string error;
        EXPECT_FALSE(parse(line, &options, &error)) << message;
        EXPECT_EQ(error, message);
    }
}

TEST(RegisterOptions, HelpAndVersionWinWhereverTheyStand)
{
    for (const std::vector<std::string> &line :
         std::vector<std::vector<std::string>>{{"install", "-h"}, {"--help", "netscape"}}) {
        register_options options;
        std::string error;
        EXPECT_TRUE(parse(line, &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
    register_options options;
    std::string error;
    EXPECT_TRUE(parse({"status", "--version"}, &options, &error));
    EXPECT_TRUE(options.version);
    // After "--" it is a word like any other.
    register_options after_end;
    // Here --help after "--" is read as a browser name and refused. rfind from position 0 checks
    // that the error starts with that text.
    EXPECT_FALSE(parse({"status", "--", "--help"}, &after_end, &error));
    EXPECT_EQ(error.rfind("unknown browser '--help'", 0), 0u) << error;
}

} // namespace
