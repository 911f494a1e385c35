/*
 * Turns the table of known browsers into one user's paths: each row's lists, separated by ':',
 * have their leading marker replaced from HOME and the configuration variables. The environment is
 * read again on every call. find_browser and selected_browsers pick rows by name. locate_browser
 * builds a browser_location from one row, and browser_installed then tests that location's
 * configuration directories. Nothing is cached, so a change to HOME or the variables between calls
 * changes what locate_browser gives.
 */
#include "browser_table.hpp"

#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr browser_family firefox = browser_family::firefox;
constexpr browser_family chromium = browser_family::chromium;

// An unset variable gives the empty string, the same as one that is set empty.
std::string variable(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

// An empty variable counts as unset, as the browsers take it.
std::string variable_or(const char *name, const std::string &fallback)
{
    std::string value = variable(name);
    return value.empty() ? fallback : value;
}

// Replaces the first character by the base it names and keeps the rest, slash included. With
// HOME=/h and no XDG_CONFIG_HOME, "^/mozilla" gives "/h/.config/mozilla", and a directory with no
// marker comes back unchanged. dir must not be empty: substr(1) throws std::out_of_range on an
// empty string.
std::string expand(const std::string &dir, const browser_row &row)
{
    const std::string home = variable("HOME");
    const std::string config = variable_or("XDG_CONFIG_HOME", home + "/.config");
    const std::string rest = dir.substr(1);
    switch (dir[0]) {
    case '~':
        return home + rest;
    case '^':
        return config + rest;
    case '@':
        // When CHROME_CONFIG_HOME is unset or empty, this falls back to the configuration base,
        // which may itself come from XDG_CONFIG_HOME, not to HOME.
        return variable_or("CHROME_CONFIG_HOME", config) + rest;
    case '%':
        // This marker ignores the variables. With HOME=/h and app org.chromium.Chromium,
        // "%/config/chromium" gives "/h/.var/app/org.chromium.Chromium/config/chromium".
        return home + "/.var/app/" + row.flatpak_app + rest;
    default:
        return dir;
    }
}

// Splits at each ':' and expands each piece in order. The loop's step erases the piece and its
// colon, or the whole rest after the last piece, which ends the loop. "~/.a:^/b" gives two
// directories, and an empty list gives none.
std::vector<std::string> expand_list(const char *list, const browser_row &row)
{
    std::vector<std::string> dirs;
    std::string rest = list;
    for (size_t colon; !rest.empty();
         rest.erase(0, colon == std::string::npos ? colon : colon + 1)) {
        colon = rest.find(':');
        dirs.push_back(expand(rest.substr(0, colon), row));
    }
    return dirs;
}

} // namespace

// The profile directories: docs of each browser and what Debian's packages,
// the snaps and the Flatpak apps make. Firefox keeps profiles.ini in
// $XDG_CONFIG_HOME/mozilla/firefox when ~/.mozilla/firefox does not exist
// (Firefox ESR 153 does, even when ~/.mozilla/native-messaging-hosts does),
// while it reads hosts from ~/.mozilla; inside a Flatpak the same holds in
// the app's directory, whose config/ is its XDG_CONFIG_HOME.
const browser_row browser_table[] = {
    {"firefox", firefox, "firefox", "", "~/.mozilla:^/mozilla", "~/.mozilla/native-messaging-hosts",
     "~/.mozilla/firefox:^/mozilla/firefox:~/snap/firefox/common/.mozilla/firefox"},
    {"librewolf", firefox, "", "", "~/.librewolf", "~/.librewolf/native-messaging-hosts",
     "~/.librewolf"},
    {"waterfox", firefox, "", "", "~/.waterfox", "~/.waterfox/native-messaging-hosts",
     "~/.waterfox"},
    {"floorp", firefox, "", "", "~/.floorp", "~/.floorp/native-messaging-hosts", "~/.floorp"},
    {"chromium", chromium, "", "", "@/chromium", "@/chromium/NativeMessagingHosts", "@/chromium"},
    {"chromium-snap", chromium, "chromium", "", "~/snap/chromium/common/chromium",
     "~/snap/chromium/common/chromium/NativeMessagingHosts", "~/snap/chromium/common/chromium"},
    {"google-chrome", chromium, "", "", "@/google-chrome", "@/google-chrome/NativeMessagingHosts",
     "@/google-chrome"},
    {"google-chrome-beta", chromium, "", "", "@/google-chrome-beta",
     "@/google-chrome-beta/NativeMessagingHosts", "@/google-chrome-beta"},
    {"google-chrome-unstable", chromium, "", "", "@/google-chrome-unstable",
     "@/google-chrome-unstable/NativeMessagingHosts", "@/google-chrome-unstable"},
    {"google-chrome-canary", chromium, "", "", "@/google-chrome-canary",
     "@/google-chrome-canary/NativeMessagingHosts", "@/google-chrome-canary"},
    {"microsoft-edge", chromium, "", "", "@/microsoft-edge",
     "@/microsoft-edge/NativeMessagingHosts", "@/microsoft-edge"},
    {"microsoft-edge-beta", chromium, "", "", "@/microsoft-edge-beta",
     "@/microsoft-edge-beta/NativeMessagingHosts", "@/microsoft-edge-beta"},
    {"microsoft-edge-dev", chromium, "", "", "@/microsoft-edge-dev",
     "@/microsoft-edge-dev/NativeMessagingHosts", "@/microsoft-edge-dev"},
    {"brave", chromium, "", "", "@/BraveSoftware/Brave-Browser",
     "@/BraveSoftware/Brave-Browser/NativeMessagingHosts", "@/BraveSoftware/Brave-Browser"},
    {"brave-beta", chromium, "", "", "@/BraveSoftware/Brave-Browser-Beta",
     "@/BraveSoftware/Brave-Browser-Beta/NativeMessagingHosts",
     "@/BraveSoftware/Brave-Browser-Beta"},
    {"brave-nightly", chromium, "", "", "@/BraveSoftware/Brave-Browser-Nightly",
     "@/BraveSoftware/Brave-Browser-Nightly/NativeMessagingHosts",
     "@/BraveSoftware/Brave-Browser-Nightly"},
    {"vivaldi", chromium, "", "", "@/vivaldi", "@/vivaldi/NativeMessagingHosts", "@/vivaldi"},
    {"vivaldi-snapshot", chromium, "", "", "@/vivaldi-snapshot",
     "@/vivaldi-snapshot/NativeMessagingHosts", "@/vivaldi-snapshot"},
    {"opera", chromium, "", "", "@/opera", "@/opera/NativeMessagingHosts", "@/opera"},
    {"firefox-flatpak", firefox, "", "org.mozilla.firefox", "%/.mozilla:%/config/mozilla",
     "%/.mozilla/native-messaging-hosts", "%/.mozilla/firefox:%/config/mozilla/firefox"},
    {"librewolf-flatpak", firefox, "", "io.gitlab.librewolf-community", "%/.librewolf",
     "%/.librewolf/native-messaging-hosts", "%/.librewolf"},
    {"chromium-flatpak", chromium, "", "org.chromium.Chromium", "%/config/chromium",
     "%/config/chromium/NativeMessagingHosts", "%/config/chromium"},
    {"google-chrome-flatpak", chromium, "", "com.google.Chrome", "%/config/google-chrome",
     "%/config/google-chrome/NativeMessagingHosts", "%/config/google-chrome"},
    {"brave-flatpak", chromium, "", "com.brave.Browser", "%/config/BraveSoftware/Brave-Browser",
     "%/config/BraveSoftware/Brave-Browser/NativeMessagingHosts",
     "%/config/BraveSoftware/Brave-Browser"},
    {"microsoft-edge-flatpak", chromium, "", "com.microsoft.Edge", "%/config/microsoft-edge",
     "%/config/microsoft-edge/NativeMessagingHosts", "%/config/microsoft-edge"},
};
// Derived from the array itself, so adding a row needs no other change.
const size_t browser_table_size = sizeof browser_table / sizeof *browser_table;

// A linear search in table order. The names in the table are distinct, so the first match is the
// only one.
const browser_row *find_browser(const std::string &name)
{
    for (const browser_row &row : browser_table)
        if (name == row.name)
            return &row;
    return nullptr;
}

std::vector<const browser_row *> selected_browsers(const std::vector<std::string> &names)
{
    std::vector<const browser_row *> rows;
    if (names.empty())
        for (const browser_row &row : browser_table)
            rows.push_back(&row);
    // Each name is looked up as given: an unknown one adds a null entry, and a repeated name adds
    // the same row twice.
    for (const std::string &name : names)
        rows.push_back(find_browser(name));
    return rows;
}

std::string browser_names()
{
    std::string names;
    // The index, not a test of the string, picks the separator, so the result has no leading or
    // trailing blank.
    for (size_t i = 0; i < browser_table_size; i++)
        names += (i ? " " : "") + std::string(browser_table[i].name);
    return names;
}

// Each call reads the environment afresh through expand. With manifest_name "zuraze_host" and
// hosts_dir /h/.mozilla/native-messaging-hosts, the manifest is
// /h/.mozilla/native-messaging-hosts/zuraze_host.json. The wrapper is set only for rows with a
// Flatpak app ID.
browser_location locate_browser(const browser_row &row, const std::string &manifest_name)
{
    browser_location location;
    location.row = &row;
    location.config_dirs = expand_list(row.config_dirs, row);
    location.hosts_dir = expand(row.hosts_dir, row);
    location.manifest = location.hosts_dir + "/" + manifest_name + ".json";
    if (*row.flatpak_app)
        location.wrapper = location.hosts_dir + "/" + manifest_name + "-wrapper";
    location.profile_dirs = expand_list(row.profile_dirs, row);
    return location;
}

// stat follows symbolic links, so a link to a directory counts, while a plain file at the path
// does not.
bool browser_installed(const browser_location &location)
{
    struct stat st;
    for (const std::string &dir : location.config_dirs)
        if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    return false;
}
