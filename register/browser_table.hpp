#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class browser_family { firefox, chromium };

// One browser that zuraze-host-register knows. The directories are lists
// separated by ':', each starting with where it is: "~/" in the home
// directory; "^/" in $XDG_CONFIG_HOME, else ~/.config; "@/" where the
// Chromium family keeps its user data, $CHROME_CONFIG_HOME, else "^/"; "%/"
// in a Flatpak app's own directory ~/.var/app/APP-ID, inside which the app
// keeps its configuration whatever the variables outside say.
struct browser_row {
    const char *name;
    browser_family family;
    const char *snap;         // the snap whose ~/snap/NAME shows it is in use, or ""
    const char *flatpak_app;  // the Flatpak app ID, or ""
    const char *config_dirs;  // any of them shows that it is installed
    const char *hosts_dir;    // where its per-user manifests go
    const char *profile_dirs; // where it keeps its profiles: Firefox's hold
                              // profiles.ini, Chromium's user data Local State
};

extern const browser_row browser_table[];
extern const size_t browser_table_size;

// The row named name, or null.
const browser_row *find_browser(const std::string &name);

// The rows of the browsers named, each a known one; every row for none.
std::vector<const browser_row *> selected_browsers(const std::vector<std::string> &names);

// Every browser's name, in the table's order, separated by blanks.
std::string browser_names();

// A browser's directories and files for this user, from HOME and the
// variables above.
struct browser_location {
    const browser_row *row;
    std::vector<std::string> config_dirs;
    std::string hosts_dir;
    std::string manifest; // hosts_dir/NAME.json
    std::string wrapper;  // hosts_dir/NAME-wrapper for a Flatpak browser, else ""
    std::vector<std::string> profile_dirs;
};
browser_location locate_browser(const browser_row &row, const std::string &manifest_name);

// True when one of its configuration directories exists.
bool browser_installed(const browser_location &location);
