/*
 * Parses the command line into register_options in one pass. Flags set booleans, options with a
 * value go through take_value, and other words become first the command, then browsers. The pass
 * stops at the first error, and returns at once on help or version. Afterwards, empty ID lists
 * take the build's defaults, and check_whole tests how the parts fit together. Along the way
 * take_value gathers the install options, shell-quoted, into repeated and repeated_without_ids.
 */
#include "register_options.hpp"

#include "browser_table.hpp"
#include "build_settings.hpp"
#include "extension_ids.hpp"
#include "flatpak_wrapper.hpp"

#include <algorithm>
#include <cstring>

namespace {

struct command_name {
    const char *name;
    register_command command;
};
// Names match exactly and case-sensitively; any other first word is an unknown command.
constexpr command_name command_names[] = {
    {"install", register_command::install},   {"uninstall", register_command::uninstall},
    {"status", register_command::status},     {"doctor", register_command::doctor},
    {"manifest", register_command::manifest},
};

// The options that take a value: sets it, or gives false with *error.
bool take_value(const std::string &option, const std::string &value, register_options *options,
                std::string *error)
{
    // IDs are checked before they are stored, so a bad one reaches neither the lists nor repeated.
    if (option == "--chromium-id" && !is_chromium_id(value)) {
        *error = "invalid Chromium extension ID '" + value + "': it is 32 letters from a to p";
        return false;
    }
    if (option == "--firefox-id" && !is_firefox_id(value)) {
        *error =
            "invalid Firefox extension ID '" + value + "': it looks like name@domain or {GUID}";
        return false;
    }
    // An empty value is stored, but it sets error and gives false, so the parse fails.
    if (option == "--editor") {
        // Only doctor takes it, and install would not: it is not repeated.
        options->editor = value;
        if (value.empty())
            *error = "--editor needs a value";
        return !options->editor.empty();
    }
    // The last else is --firefox-id, since takes_value lets only these five names reach
    // take_value.
    if (option == "--host")
        options->host = value;
    else if (option == "--name")
        options->name = value;
    else if (option == "--chromium-id")
        options->chromium_ids.push_back(value);
    else
        options->firefox_ids.push_back(value);
    options->repeated += " " + option + " " + shell_quote(value);
    // --host and --name go into both strings, and IDs only into repeated. Each occurrence of an
    // option is appended, repeats included.
    if (option == "--host" || option == "--name")
        options->repeated_without_ids += " " + option + " " + shell_quote(value);
    return true;
}

bool takes_value(const std::string &option)
{
    return option == "--host" || option == "--name" || option == "--chromium-id" ||
           option == "--firefox-id" || option == "--editor";
}

// A word that is not an option: the command, then the browsers.
bool take_word(const std::string &word, register_options *options, std::string *error)
{
    // Once a command is set, every later word is a browser, even one spelled like a command, and
    // check_whole looks each one up.
    if (options->command != register_command::none) {
        options->browsers.push_back(word);
        return true;
    }
    for (const command_name &known : command_names) {
        if (word == known.name) {
            options->command = known.command;
            return true;
        }
    }
    *error = "unknown command '" + word + "'";
    return false;
}

// What the whole command line must make sense as, once read.
bool check_whole(const register_options &options, std::string *error)
{
    // Only the first broken rule is reported, and the browsers are looked up only when all of
    // these pass.
    if (options.command == register_command::none)
        *error = "no command given";
    else if (options.command == register_command::manifest && options.browsers.size() != 1)
        *error = "manifest takes one browser";
    else if (options.json && options.command != register_command::doctor)
        *error = "--json goes with doctor only";
    else if (!options.editor.empty() && options.command != register_command::doctor)
        *error = "--editor goes with doctor only";
    else if (!is_manifest_name(options.name))
        *error = "invalid manifest name '" + options.name +
                 "': use lower-case letters, digits, '_' and single inner dots";
    if (!error->empty())
        return false;
    // The first unknown browser is named, followed by the full list of known ones.
    auto unknown = std::find_if(options.browsers.begin(), options.browsers.end(),
                                [](const std::string &browser) { return !find_browser(browser); });
    if (unknown == options.browsers.end())
        return true;
    *error = "unknown browser '" + *unknown + "'; known: " + browser_names();
    return false;
}

bool take_option(int argc, char *const *argv, int *i, register_options *options, std::string *error)
{
    const std::string option = argv[*i];
    if (option == "-h" || option == "--help")
        options->help = true;
    else if (option == "--version")
        options->version = true;
    else if (option == "--force")
        options->force = true;
    else if (option == "--json")
        options->json = true;
    else if (!takes_value(option))
        *error = "unknown option '" + option + "'";
    else if (*i + 1 >= argc)
        *error = option + " needs a value";
    else
        return take_value(option, argv[++*i], options, error);
    // Flags leave error empty and so give true.
    return error->empty();
}

} // namespace

bool parse_register_options(int argc, char *const *argv, register_options *options,
                            std::string *error)
{
    error->clear();
    // Set before the loop, so a --name anywhere on the line replaces it.
    options->name = default_manifest_name;
    bool options_ended = false;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        bool taken = true;
        // A lone "-" is a word. After "--", everything, even "-h", is a word.
        if (!options_ended && strcmp(arg, "--") == 0)
            options_ended = true;
        else if (!options_ended && arg[0] == '-' && arg[1] != '\0')
            taken = take_option(argc, argv, &i, options, error);
        else
            taken = take_word(arg, options, error);
        if (!taken)
            return false;
        // Returns true at once, skipping later words and check_whole, but an error earlier on the
        // line has already returned false.
        if (options->help || options->version)
            return true;
    }
    // Defaults apply only when no ID of that family was given, so one --chromium-id replaces the
    // whole default list rather than adding to it.
    if (options->chromium_ids.empty())
        options->chromium_ids.assign(std::begin(default_chromium_ids),
                                     std::end(default_chromium_ids));
    if (options->firefox_ids.empty())
        options->firefox_ids.assign(std::begin(default_firefox_ids), std::end(default_firefox_ids));
    return check_whole(*options, error);
}
