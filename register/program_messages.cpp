/*
 * Writes the program's messages. Failures and command-line errors go to standard error with the
 * program name in front, and each returns the exit status the caller should give. The --help text
 * goes to standard output. It fills in the build's default manifest name and extension IDs, and
 * the known browsers wrapped to browsers_width columns.
 */
#include "program_messages.hpp"

#include "browser_table.hpp"
#include "build_settings.hpp"

#include <cstdio>
#include <sstream>

namespace {

// The wrap width of the browser list, not counting the two-blank indent each line gets.
constexpr size_t browsers_width = 72;
constexpr int usage_status = 2;

// The browsers' names, filled into lines of at most browsers_width columns.
std::string browser_lines()
{
    // The names are split on whitespace.
    std::istringstream names(browser_names());
    std::string lines;
    std::string line;
    for (std::string name; names >> name;) {
        // A name that would push the line past the width starts a new one, and a lone name wider
        // than that is not cut. With 30-column names, two fit (61) and a third would make 92, so
        // it starts the next line.
        if (!line.empty() && line.size() + 1 + name.size() > browsers_width) {
            lines += "  " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    }
    // The last line is always added, so no names at all give one line of two blanks.
    return lines + "  " + line + "\n";
}

// The first count ids, joined by single blanks.
std::string joined(const char *const *ids, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += (i ? " " : "") + std::string(ids[i]);
    return text;
}

} // namespace

int print_failure(const std::string &message)
{
    fprintf(stderr, "%s: %s\n", program_name, message.c_str());
    return 1;
}

int print_usage_error(const std::string &message)
{
    fprintf(stderr, "%s: %s (see %s --help)\n", program_name, message.c_str(), program_name);
    return usage_status;
}

void print_usage()
{
    // The counts come from sizeof, which gives an element count only because these are arrays and
    // not pointers.
    const std::string chromium_ids =
        joined(default_chromium_ids, sizeof default_chromium_ids / sizeof *default_chromium_ids);
    const std::string firefox_ids =
        joined(default_firefox_ids, sizeof default_firefox_ids / sizeof *default_firefox_ids);
    // The %s fields take, in order: the program name twice, the default manifest name, the
    // Chromium IDs, the Firefox IDs and the browser lines.
    printf("Usage: %s [OPTION]... install|uninstall|status|doctor [BROWSER]...\n"
           "       %s [OPTION]... manifest BROWSER\n"
           "Registers zuraze-host with your browsers, for you alone.\n"
           "\n"
           "  install    write the manifest for each BROWSER given, or else for every\n"
           "             supported browser whose configuration directory exists; for a\n"
           "             Flatpak browser also the wrapper that starts the host outside\n"
           "             the sandbox\n"
           "  uninstall  remove the manifests (and wrappers) that install wrote\n"
           "  status     show, per browser, the manifest, its host and the host's answer\n"
           "  doctor     check each BROWSER given, or else every one found: manifest,\n"
           "             allow-list, host, a whole edit through the host, the extension\n"
           "             in the browser's profiles, sandbox, and the editor with the\n"
           "             command line the host runs; one line per check, PASS, WARN\n"
           "             or FAIL\n"
           "  manifest   print the manifest for BROWSER on standard output\n"
           "\n"
           "Options:\n"
           "  --host PATH        the host to register (default: the zuraze-host beside\n"
           "                     this command)\n"
           "  --name NAME        the manifest's name (default: %s)\n"
           "  --chromium-id ID   an extension allowed in the Chromium family; repeat for\n"
           "                     more (default: %s)\n"
           "  --firefox-id ID    an extension allowed in the Firefox family; repeat for\n"
           "                     more (default: %s)\n"
           "  --force            install: also replace a manifest or wrapper that it\n"
           "                     did not write\n"
           "  --json             doctor: print the checks as one JSON document\n"
           "  --editor NAME      doctor: show what the host runs for a request that\n"
           "                     names this editor, rather than for one that names none\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "Options go before or after the command; a lone -- ends them.\n"
           "\n"
           "Browsers:\n"
           "%s"
           "Exit status: 0 on success (for doctor: when no check FAILs), 1 on failure,\n"
           "2 for a wrong command line.\n",
           program_name, program_name, default_manifest_name, chromium_ids.c_str(),
           firefox_ids.c_str(), browser_lines().c_str());
}
