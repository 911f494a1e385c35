/*
 * Tests the doctor's extension check. judge_extensions is fed hand-built profile scans.
 * check_extension reads real fixture files placed under a scratch home, in every layout the
 * browsers use and in states edited as a user leaves them, and must leave those files unchanged.
 * Each test builds a browser_doctor whose manifest allows chosen IDs, runs the check, and turns
 * its lines into "STATUS message" strings through lines_of. Most expectations are prefixes of the
 * real line, so a case pins only the part it is about.
 */
#include "extension_check.hpp"

#include "profile_fixtures.hpp"
#include "scoped_env.hpp"
#include "scratch_dir.hpp"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

const std::string other_id = "ponmlkjihgfedcbaponmlkjihgfedcba";
// The expected lines call this ID the build's placeholder, so allowing only this ID adds a second
// warning.
const std::string placeholder = "abcdefghijklmnopabcdefghijklmnop";
// No case allows this ID; it stands for an extension that is installed but not allowed.
const std::string unrelated = "aaaabbbbccccddddeeeeffffgggghhhh";

// A doctor for browser whose manifest allows ids, in the family's key.
browser_doctor doctor_allowing(const char *browser, const std::vector<std::string> &ids)
{
    browser_doctor doctor;
    // The name zuraze_host reappears as the manifest's file name in the placeholder warnings.
    doctor.at = locate_browser(*find_browser(browser), "zuraze_host");
    bool firefox = doctor.at.row->family == browser_family::firefox;
    manifest_member &list =
        firefox ? doctor.manifest.allowed_extensions : doctor.manifest.allowed_origins;
    list.kind = member_kind::array;
    for (const std::string &id : ids)
        list.entries.push_back(firefox ? id : "chrome-extension://" + id + "/");
    return doctor;
}

// The lines as "STATUS message".
std::vector<std::string> lines_of(const browser_doctor &doctor)
{
    std::vector<std::string> lines;
    for (const check_line &line : doctor.lines) {
        // Every line must name this browser and the extension check. EXPECT lets the remaining
        // lines still be compared after a mismatch.
        EXPECT_EQ(line.browser, doctor.at.row->name);
        EXPECT_EQ(line.check, "extension");
        // Any status but pass is written WARN, so these tests do not tell WARN from FAIL.
        lines.push_back((line.status == check_status::pass ? "PASS " : "WARN ") + line.message);
    }
    return lines;
}

struct extension_case {
    const char *name;
    std::vector<std::string> allowed; // the manifest's IDs
    // Built as {found, profiles, problems}. The empty {} is a scan that found no profile.
    profile_scan scan;
    // Each is matched as a prefix of the real line.
    std::vector<std::string> lines; // "STATUS message", each message in part
};

browser_profile profile(const std::vector<installed_extension> &extensions)
{
    // The name and path are fixed so that expected messages can quote them.
    return {"Person 1", "/home/u/.config/chromium/Default", extensions};
}

// Each installed_extension is written as ID, name, enabled, asks for nativeMessaging, as the cases
// show. Traced: when only an unallowed ID asks, the line offers the install command for it, and
// "not-an-id" is left out as not a Chromium ID. Seven candidates are cut to five named plus "2
// more", and the command uses the first. An empty name shows the ID alone, and a 100-letter name
// is cut to 80 letters and "...". Scan problems follow as WARN lines of their own.
const extension_case extension_cases[] = {
    {"no profile yet",
     {other_id},
     {},
     {"WARN no profile of chromium yet (no Local State in /home/u/.config/chromium): start it "
      "once and install the extension, then run doctor again"}},
    {"the allowed extension, enabled",
     {placeholder, other_id},
     {true, {profile({{unrelated, "Other", true, true}, {other_id, "Zuraze", true, true}})}, {}},
     {"PASS the profile \"Person 1\" (/home/u/.config/chromium/Default) has \"Zuraze\" (" +
      other_id + ") enabled, which \"allowed_origins\" allows"}},
    {"the allowed extension, disabled",
     {other_id},
     {true, {profile({{other_id, "", false, true}})}, {}},
     {"WARN the profile \"Person 1\" (/home/u/.config/chromium/Default) has " + other_id +
      ", which \"allowed_origins\" allows, but it is disabled there: enable it on chromium's "
      "extensions page"}},
    {"another extension that asks for nativeMessaging",
     {other_id},
     {true, {profile({{"not-an-id", "Odd", true, true}, {unrelated, "Zuraze", true, true}})}, {}},
     {"WARN no profile of chromium has an extension that \"allowed_origins\" allows (" + other_id +
      "); installed there and asking for nativeMessaging: \"Zuraze\" (" + unrelated +
      ") in \"Person 1\"; if that is the Zuraze Browser Extension, allow it: "
      "zuraze-host-register --host '/opt/zuraze-host' install --chromium-id " +
      unrelated + " chromium"}},
    {"more extensions that ask for nativeMessaging than a line names",
     {other_id},
     {true,
      {profile({{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", true, true},
                {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "", true, true},
                {"cccccccccccccccccccccccccccccccc", "", true, true},
                {"dddddddddddddddddddddddddddddddd", "", true, true},
                {"eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", "", true, true},
                {"ffffffffffffffffffffffffffffffff", "", true, true},
                {"gggggggggggggggggggggggggggggggg", "", true, true}})},
      {}},
     {"WARN no profile of chromium has an extension that \"allowed_origins\" allows (" + other_id +
      "); installed there and asking for nativeMessaging: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa in "
      "\"Person 1\", bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb in \"Person 1\", "
      "cccccccccccccccccccccccccccccccc in \"Person 1\", dddddddddddddddddddddddddddddddd in "
      "\"Person 1\", eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee in \"Person 1\", 2 more; if that is the "
      "Zuraze Browser Extension, allow it: zuraze-host-register --host '/opt/zuraze-host' "
      "install --chromium-id aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa chromium"}},
    {"only the placeholder, nothing asking for nativeMessaging",
     {placeholder},
     {true, {profile({{unrelated, "Other", true, false}})}, {}},
     {"WARN no profile of chromium has an extension that \"allowed_origins\" allows (" +
          placeholder +
          "); no extension installed there asks for nativeMessaging: install the Zuraze Browser "
          "Extension in chromium, then run doctor again",
      "WARN \"allowed_origins\" in /home/u/.config/chromium/NativeMessagingHosts/zuraze_host.json "
      "allows only the build's placeholder " +
          placeholder +
          ", which no published extension has: allow the extension's own ID with "
          "zuraze-host-register --host '/opt/zuraze-host' install --chromium-id ID chromium"}},
    {"a file that could not be read",
     {other_id},
     {true,
      {profile({{other_id, "Zuraze", true, true}})},
      {"/home/u/.config/chromium/Default/Preferences: not valid JSON"}},
     {"PASS the profile", "WARN /home/u/.config/chromium/Default/Preferences: not valid JSON"}},
    {"a long name, cut short",
     {other_id},
     {true, {profile({{other_id, std::string(100, 'x'), true, true}})}, {}},
     {"PASS the profile \"Person 1\" (/home/u/.config/chromium/Default) has \"" +
      std::string(80, 'x') + "...\" (" + other_id + ") enabled"}},
};

TEST(ExtensionCheck, JudgesWhatTheProfilesHold)
{
    // The environment is set once for all cases. HOME=/home/u makes the no-profile and manifest
    // paths in the messages start with /home/u.
    scoped_env home("HOME", "/home/u");
    scoped_env config("XDG_CONFIG_HOME", nullptr);
    scoped_env chrome_config("CHROME_CONFIG_HOME", nullptr);
    register_options options;
    options.name = "zuraze_host";
    // Spliced between the program name and install in the suggested command:
    // "zuraze-host-register" + this + " install --chromium-id ...". The leading space is part of
    // it, and default options give "zuraze-host-register install".
    options.repeated_without_ids = " --host '/opt/zuraze-host'";
    for (const extension_case &c : extension_cases) {
        SCOPED_TRACE(c.name);
        browser_doctor doctor = doctor_allowing("chromium", c.allowed);
        judge_extensions(&doctor, c.scan, options);
        std::vector<std::string> lines = lines_of(doctor);
        // ASSERT returns from the whole test, so a count mismatch skips the cases after it.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); i++)
            EXPECT_EQ(lines[i].rfind(c.lines[i], 0), 0u) << lines[i];
    }
}

// A home of its own, with HOME pointing there and the variables that move
// the browsers' directories unset.
struct browser_home {
    // Members are built in declaration order, so dir exists before HOME points at it. They are
    // destroyed in reverse, so the variables are restored before dir is destroyed.
    scratch_dir dir;
    scoped_env home{"HOME", dir.path()};
    scoped_env config{"XDG_CONFIG_HOME", nullptr};
    scoped_env chrome_config{"CHROME_CONFIG_HOME", nullptr};
    // Firefox's profile "other" lives here, outside the browser's root, and the fixture lists it
    // by absolute path.
    std::string other_profile = dir.path() + "/firefox-profiles/other";

    // The real files of the browser's family in root, below the home.
    void place(const char *browser, const std::string &root) const
    {
        // Firefox-family fixtures also get the outside profile; every other browser gets the
        // Chromium fixture.
        if (find_browser(browser)->family == browser_family::firefox)
            install_firefox_fixture(dir.path() + "/" + root, other_profile);
        else
            install_chromium_fixture(dir.path() + "/" + root);
    }
};

// Where each kind of browser keeps its profiles, with the same real files
// placed there: the test extension is found enabled in the profile that has
// it first, whichever directory it is in.
struct layout_case {
    const char *browser;
    const char *root; // Firefox's directory of profiles.ini, Chromium's user data
    // The directory is made after placing the files, to show that its presence does not turn the
    // search away from where the profiles are.
    const char *made; // a directory made beside it, or ""
};

const layout_case layout_cases[] = {
    {"chromium", ".config/chromium", ""},
    {"chromium-snap", "snap/chromium/common/chromium", ""},
    {"google-chrome", ".config/google-chrome", ""},
    {"microsoft-edge", ".config/microsoft-edge", ""},
    {"brave", ".config/BraveSoftware/Brave-Browser", ""},
    {"vivaldi", ".config/vivaldi", ""},
    {"chromium-flatpak", ".var/app/org.chromium.Chromium/config/chromium", ""},
    {"brave-flatpak", ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser", ""},
    {"microsoft-edge-flatpak", ".var/app/com.microsoft.Edge/config/microsoft-edge", ""},
    {"firefox", ".mozilla/firefox", ""},
    // Where Firefox 153 writes it when ~/.mozilla/firefox does not exist,
    // even when the manifests' directory below ~/.mozilla does.
    {"firefox", ".config/mozilla/firefox", ".mozilla/native-messaging-hosts"},
    {"firefox", "snap/firefox/common/.mozilla/firefox", ""},
    {"firefox-flatpak", ".var/app/org.mozilla.firefox/.mozilla/firefox", ""},
    {"firefox-flatpak", ".var/app/org.mozilla.firefox/config/mozilla/firefox",
     ".var/app/org.mozilla.firefox/.mozilla/native-messaging-hosts"},
    {"librewolf", ".librewolf", ""},
    {"librewolf-flatpak", ".var/app/io.gitlab.librewolf-community/.librewolf", ""},
};

TEST(ExtensionCheck, FindsTheExtensionWhereEachBrowserKeepsItsProfiles)
{
    register_options options;
    for (const layout_case &c : layout_cases) {
        SCOPED_TRACE(std::string(c.browser) + " in ~/" + c.root);
        browser_home home;
        home.place(c.browser, c.root);
        // An empty made names no directory.
        if (*c.made)
            home.dir.make_dir(c.made);
        const std::string root = home.dir.path() + "/" + c.root;
        const bool firefox = find_browser(c.browser)->family == browser_family::firefox;
        browser_doctor doctor = doctor_allowing(
            c.browser, {firefox ? test_extension_firefox_id : test_extension_chromium_id});
        check_extension(&doctor, options);
        std::string expected =
            firefox
                ? "PASS the profile \"default-esr\" (" + directory_ending_in(root, ".default-esr") +
                      ") has \"" + test_extension_name + "\" (" + test_extension_firefox_id +
                      ") enabled, which \"allowed_extensions\" allows"
                : "PASS the profile \"Your Chromium\" (" + root + "/Default) has " +
                      test_extension_chromium_id + " enabled, which \"allowed_origins\" allows";
        // Exactly one line is expected here, compared whole rather than by prefix.
        EXPECT_EQ(lines_of(doctor), std::vector<std::string>{expected});
    }
}

std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    // Searching resumes after the inserted text, so a replacement holding from is not replaced
    // again. For example, "@R/x@R" with "/r" gives "/r/x/r" in two steps.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// What doctor makes of the profiles that real browsers wrote, and of those
// files changed as a user changes them (@R is the directory of the browser's
// files, @D Firefox's profile default-esr, @O its profile "other", @H the
// home).
struct verdict_case {
    const char *name;
    const char *browser;
    std::vector<std::string> allowed;
    // Builds, and may damage, the files for the case. root is the browser's directory as the test
    // computes it.
    std::function<void(const browser_home &, const std::string &root)> prepare;
    // These are prefixes with markers, which the test replaces before comparing.
    std::vector<std::string> lines;
};

const std::string test_chromium = test_extension_chromium_id;
const std::string test_firefox = test_extension_firefox_id;
// The Firefox form of a named extension in messages: "name" (ID).
const std::string test_described =
    "\"" + std::string(test_extension_name) + "\" (" + test_firefox + ")";

// Places the files in the same directory the test passes as root, so @R in the expected lines
// matches.
void place_chromium(const browser_home &home, const std::string &)
{
    home.place("chromium", ".config/chromium");
}

void place_firefox(const browser_home &home, const std::string &)
{
    home.place("firefox", ".mozilla/firefox");
}

// Traced: with another ID allowed, every profile's copy that asks for nativeMessaging is offered,
// including the disabled one in other.
const verdict_case verdict_cases[] = {
    {"Chromium: another ID allowed",
     "chromium",
     {other_id},
     place_chromium,
     {"WARN no profile of chromium has an extension that \"allowed_origins\" allows (" + other_id +
      "); installed there and asking for nativeMessaging: " + test_chromium +
      " in \"Your Chromium\"; if that is the Zuraze Browser Extension, allow it: "
      "zuraze-host-register install --chromium-id " +
      test_chromium + " chromium"}},
    {"Firefox: another ID allowed",
     "firefox",
     {"other@zuraze.example"},
     place_firefox,
     {"WARN no profile of firefox has an extension that \"allowed_extensions\" allows "
      "(other@zuraze.example); installed there and asking for nativeMessaging: " +
      test_described + " in \"default-esr\", " + test_described +
      " in \"other\"; if that is the Zuraze Browser Extension, allow it: zuraze-host-register "
      "install --firefox-id " +
      test_firefox + " firefox"}},
    {"Chromium: the extension disabled",
     "chromium",
     {test_chromium},
     [](const browser_home &home, const std::string &root) {
         place_chromium(home, root);
         edit_json_file(root + "/Default/Preferences", [](cJSON *document) {
             cJSON *extension =
                 json_at(document, {"extensions", "settings", test_extension_chromium_id});
             // Filling disable_reasons turns the fixture's enabled extension into one the check
             // calls disabled.
             int reasons[] = {1};
             cJSON_ReplaceItemInObject(extension, "disable_reasons",
                                       cJSON_CreateIntArray(reasons, 1));
         });
     },
     {"WARN the profile \"Your Chromium\" (@R/Default) has " + test_chromium +
      ", which \"allowed_origins\" allows, but it is disabled there: enable it on chromium's "
      "extensions page"}},
    {"Firefox: the extension only where it is disabled",
     "firefox",
     {test_firefox},
     [](const browser_home &home, const std::string &root) {
         place_firefox(home, root);
         // With default-esr's extensions.json gone, only the disabled copy in other is left. The
         // missing file adds no problem line, since only one line is expected.
         ASSERT_EQ(remove((directory_ending_in(root, ".default-esr") + "/extensions.json").c_str()),
                   0);
     },
     {"WARN the profile \"other\" (@O) has " + test_described +
      ", which \"allowed_extensions\" allows, but it is disabled there: enable it on firefox's "
      "extensions page"}},
    {"Chromium: only the placeholder allowed",
     "chromium",
     {placeholder},
     place_chromium,
     {"WARN no profile of chromium has an extension that \"allowed_origins\" allows (" +
          placeholder + "); installed there and asking for nativeMessaging: " + test_chromium,
      "WARN \"allowed_origins\" in @H/.config/chromium/NativeMessagingHosts/zuraze_host.json "
      "allows only the build's placeholder " +
          placeholder +
          ", which no published extension has: allow the extension's own ID with "
          "zuraze-host-register install --chromium-id ID chromium"}},
    {"Firefox: only the placeholder allowed",
     "firefox",
     {"zuraze@zuraze.example"},
     place_firefox,
     {"WARN no profile of firefox has an extension that \"allowed_extensions\" allows "
      "(zuraze@zuraze.example); installed there",
      "WARN \"allowed_extensions\" in @H/.mozilla/native-messaging-hosts/zuraze_host.json allows "
      "only the build's placeholder zuraze@zuraze.example, which no published extension has: "
      "allow the extension's own ID with zuraze-host-register install --firefox-id ID firefox"}},
    {"Chromium: no profile yet",
     "chromium",
     {test_chromium},
     [](const browser_home &home, const std::string &) { home.dir.make_dir(".config/chromium"); },
     {"WARN no profile of chromium yet (no Local State in @H/.config/chromium): start it once and "
      "install the extension, then run doctor again"}},
    {"Firefox: no profile yet",
     "firefox",
     {test_firefox},
     [](const browser_home &home, const std::string &) {
         // The manifests' directory exists, but profiles.ini is in none of the three places, which
         // the message names in turn.
         home.dir.make_dir(".mozilla/native-messaging-hosts");
     },
     {"WARN no profile of firefox yet (no profiles.ini in @H/.mozilla/firefox or "
      "@H/.config/mozilla/firefox or @H/snap/firefox/common/.mozilla/firefox): start it once and "
      "install the extension, then run doctor again"}},
    {"Firefox: a profile's file cut short",
     "firefox",
     {test_firefox},
     [](const browser_home &home, const std::string &root) {
         place_firefox(home, root);
         // Halving other's extensions.json leaves default-esr to pass while other draws a WARN
         // naming the file. The reason after the colon is left open.
         std::string file = home.other_profile + "/extensions.json";
         std::string text = read_file(file);
         write_whole_file(file, text.substr(0, text.size() / 2));
     },
     {"PASS the profile \"default-esr\" (@D) has " + test_described + " enabled",
      "WARN @O/extensions.json: "}},
};

TEST(ExtensionCheck, JudgesTheProfilesThatRealBrowsersWrote)
{
    register_options options;
    for (const verdict_case &c : verdict_cases) {
        SCOPED_TRACE(c.name);
        browser_home home;
        const bool firefox = find_browser(c.browser)->family == browser_family::firefox;
        const std::string root =
            home.dir.path() + (firefox ? "/.mozilla/firefox" : "/.config/chromium");
        c.prepare(home, root);
        browser_doctor doctor = doctor_allowing(c.browser, c.allowed);
        check_extension(&doctor, options);
        std::vector<std::string> lines = lines_of(doctor);
        // PrintToString shows every real line when the count differs.
        ASSERT_EQ(lines.size(), c.lines.size()) << testing::PrintToString(lines);
        for (size_t i = 0; i < c.lines.size(); i++) {
            std::string expected = c.lines[i];
            // @D is looked up only when a line uses it, since Chromium roots hold no such
            // directory.
            if (expected.find("@D") != std::string::npos)
                expected = replace_all(expected, "@D", directory_ending_in(root, ".default-esr"));
            expected = replace_all(expected, "@R", root);
            expected = replace_all(expected, "@O", home.other_profile);
            expected = replace_all(expected, "@H", home.dir.path());
            EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i] << "\nexpected: " << expected;
        }
    }
}

// Doctor only reads: the profiles are exactly as they were.
TEST(ExtensionCheck, LeavesTheProfilesAsTheyWere)
{
    browser_home home;
    home.place("chromium", ".config/chromium");
    home.place("firefox", ".config/mozilla/firefox");
    // Both families are placed, Firefox in .config/mozilla/firefox. Another ID is allowed, so each
    // check goes through the path that reports candidates from every profile.
    const auto before = tree_state(home.dir.path());
    register_options options;
    for (const char *browser : {"chromium", "firefox"}) {
        browser_doctor doctor = doctor_allowing(browser, {other_id});
        check_extension(&doctor, options);
    }
    EXPECT_EQ(tree_state(home.dir.path()), before);
}

} // namespace
