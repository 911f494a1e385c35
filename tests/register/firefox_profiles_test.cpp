/*
 * Tests the Firefox profile reader on a real Firefox fixture copied into a scratch home.
 * scan_firefox_profiles must find the same three profiles and their add-ons wherever the family
 * keeps profiles.ini, and must change nothing. It must report no problem for a browser never
 * started, name the file and the fault for each kind of damage, and read each form of an add-on
 * entry. firefox_profiles_from_ini is checked on hand-written profiles.ini text. Each case builds
 * a fresh firefox_home, then damages or edits it with the helpers here and in damaged_files, then
 * scans.
 */
#include "firefox_profiles.hpp"

#include "damaged_files.hpp"
#include "profile_fixtures.hpp"
#include "scratch_dir.hpp"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A home holding the real Firefox fixture, for a test to look at or damage.
struct firefox_home {
    scratch_dir scratch;
    std::string root;
    std::string other;

    // other lies outside root, with a space in its path, and the fixture lists it by absolute
    // path.
    explicit firefox_home(const std::string &root_below_home = ".config/mozilla/firefox")
        : root(scratch.path() + "/" + root_below_home),
          other(scratch.path() + "/firefox profiles/other")
    {
        // The fixture is installed in the constructor, so each case gets an untouched copy.
        install_firefox_fixture(root, other);
    }
    std::string default_esr() const
    {
        return directory_ending_in(root, ".default-esr");
    }
    std::string profiles_ini() const
    {
        return root + "/profiles.ini";
    }
    std::string extensions_json() const
    {
        return default_esr() + "/extensions.json";
    }
};

// What Firefox wrote: profiles.ini lists [Profile2] "other" (by an absolute
// path), [Profile1] "default" (never started) and [Profile0] "default-esr",
// in that order; the test extension is installed in default-esr and,
// disabled, in other.
void expect_the_real_profiles(const profile_scan &scan, const firefox_home &home)
{
    // Profiles come out ordered by section number, Profile0 first, though the file lists Profile2
    // first.
    EXPECT_TRUE(scan.found);
    EXPECT_EQ(scan.problems, std::vector<std::string>{});
    ASSERT_EQ(scan.profiles.size(), 3U);
    EXPECT_EQ(scan.profiles[0].name, "default-esr");
    EXPECT_EQ(scan.profiles[0].path, home.default_esr());
    EXPECT_EQ(scan.profiles[1].name, "default");
    EXPECT_EQ(scan.profiles[1].path, directory_ending_in(home.root, ".default"));
    EXPECT_EQ(scan.profiles[2].name, "other");
    EXPECT_EQ(scan.profiles[2].path, home.other);

    const installed_extension *installed =
        find_extension(scan.profiles[0], test_extension_firefox_id);
    ASSERT_NE(installed, nullptr);
    // The name is read from the entry's defaultLocale, as the add-on cases below show by removing
    // it.
    EXPECT_EQ(installed->name, test_extension_name);
    EXPECT_TRUE(installed->active);
    EXPECT_TRUE(installed->native_messaging);

    const installed_extension *builtin =
        find_extension(scan.profiles[0], "formautofill@mozilla.org");
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->name, "Form Autofill");
    EXPECT_TRUE(builtin->active);
    // A built-in add-on is listed like any extension, just without nativeMessaging.
    EXPECT_FALSE(builtin->native_messaging);
    // Themes are add-ons, not extensions.
    EXPECT_EQ(find_extension(scan.profiles[0], "default-theme@mozilla.org"), nullptr);

    // The never-started profile has no add-ons yet and adds no problem, as the empty problems
    // above show.
    EXPECT_TRUE(scan.profiles[1].extensions.empty());

    const installed_extension *disabled =
        find_extension(scan.profiles[2], test_extension_firefox_id);
    ASSERT_NE(disabled, nullptr);
    // The disabled copy still reports nativeMessaging; only active differs.
    EXPECT_FALSE(disabled->active);
    EXPECT_TRUE(disabled->native_messaging);
}

// Where the Firefox family keeps profiles.ini: Firefox before and after its
// move to XDG directories, LibreWolf, the Flatpak and the snap.
TEST(ScanFirefoxProfiles, FindsTheRealProfilesWhereverTheBrowserKeepsThem)
{
    for (const char *root : {".mozilla/firefox", ".config/mozilla/firefox", ".librewolf",
                             ".var/app/org.mozilla.firefox/.mozilla/firefox",
                             "snap/firefox/common/.mozilla/firefox"}) {
        SCOPED_TRACE(root);
        firefox_home home(root);
        expect_the_real_profiles(scan_firefox_profiles(home.root), home);
    }
}

TEST(ScanFirefoxProfiles, ChangesNothingItReads)
{
    firefox_home home;
    // The whole scratch home is recorded, including the profile outside root.
    std::map<std::string, std::string> before = tree_state(home.scratch.path());
    scan_firefox_profiles(home.root);
    EXPECT_EQ(tree_state(home.scratch.path()), before);
}

TEST(ScanFirefoxProfiles, ABrowserNeverStartedHasNoProfilesAndNoProblems)
{
    scratch_dir scratch;
    // An empty root and a root that does not exist give the same result: nothing found, and no
    // problem.
    for (const std::string &root : {scratch.path(), scratch.path() + "/no/such/dir"}) {
        profile_scan scan = scan_firefox_profiles(root);
        EXPECT_FALSE(scan.found);
        EXPECT_TRUE(scan.profiles.empty());
        EXPECT_EQ(scan.problems, std::vector<std::string>{});
    }
}

std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // Only the first occurrence is replaced, and a missing one throws. A fixture that no longer
    // holds the text therefore fails the case instead of leaving the file intact.
    size_t at = text.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

void replace_in_file(const std::string &path, const std::string &from, const std::string &to)
{
    write_whole_file(path, replaced(read_file(path), from, to));
}

void edit_test_addon(const std::string &path, const std::function<void(cJSON *)> &edit)
{
    // The edit runs on each entry whose id is the test extension's.
    edit_json_file(path, [&](cJSON *document) {
        cJSON *addon = nullptr;
        cJSON_ArrayForEach(addon, json_at(document, {"addons"}))
        {
            if (strcmp(cJSON_GetStringValue(json_at(addon, {"id"})), test_extension_firefox_id) ==
                0)
                edit(addon);
        }
    });
}

enum class named_file {
    profiles_ini,
    extensions_json,
};

struct broken_case {
    const char *name;
    void (*damage)(const firefox_home &home);
    named_file file;
    // A prefix of the problem text, matched with has_line_starting.
    const char *problem; // what the line says after "FILE: "
    // This is 0 when profiles.ini cannot be used and 2 when one listed profile is dropped. It is 3
    // when only an extensions.json is bad and its profile stays.
    size_t profiles;     // the profiles still found
};

// Traced examples: in {"addons": [} the parser first fails at the closing brace, byte 12, and
// binary garbage opens with a NUL, hence byte 0. A million opening brackets are refused at byte
// 1000, long before that depth is reached. The appended string lands at index 11, after the
// fixture's eleven entries, and the test add-on sits at index 10.
const broken_case broken_cases[] = {
    {"profiles.ini is a directory",
     [](const firefox_home &home) {
         // The file goes first so a directory can take its name.
         fs::remove(home.profiles_ini());
         fs::create_directory(home.profiles_ini());
     },
     named_file::profiles_ini, "is not a regular file", 0},
    {"profiles.ini is a FIFO, which nobody writes",
     [](const firefox_home &home) { replace_with_fifo(home.profiles_ini()); },
     named_file::profiles_ini, "is not a regular file", 0},
    {"profiles.ini is huge", [](const firefox_home &home) { make_huge(home.profiles_ini()); },
     named_file::profiles_ini, "is larger than 32 MiB; not read", 0},
    {"profiles.ini is binary garbage",
     [](const firefox_home &home) { write_whole_file(home.profiles_ini(), binary_garbage()); },
     named_file::profiles_ini, "line 1 holds a NUL byte", 0},
    {"profiles.ini is cut short in the default profile's Path=",
     [](const firefox_home &home) {
         std::string text = read_file(home.profiles_ini());
         // Cutting before ".default-esr" in Path= leaves a path to no directory, so that profile
         // is dropped and two remain.
         write_whole_file(home.profiles_ini(), text.substr(0, text.find(".default-esr\n")));
     },
     named_file::profiles_ini, "profile \"default-esr\" is listed, but its directory", 2},
    {"a listed profile's directory is gone",
     [](const firefox_home &home) { fs::remove_all(home.default_esr()); }, named_file::profiles_ini,
     "profile \"default-esr\" is listed, but its directory", 2},
    {"a listed profile's directory is a file",
     [](const firefox_home &home) {
         fs::remove_all(home.other);
         write_whole_file(home.other, "");
     },
     named_file::profiles_ini, "profile \"other\" is listed, but its directory", 2},
    {"a profile without Path=",
     [](const firefox_home &home) {
         // Removes the Path= entry, so [Profile0] keeps its Name but has no directory.
         replace_in_file(home.profiles_ini(),
                         "Path=" + fs::path(home.default_esr()).filename().string(), "");
     },
     named_file::profiles_ini, "[Profile0] has no Path=", 2},
    {"a relative Path= without IsRelative=1",
     [](const firefox_home &home) {
         // With IsRelative=0, the relative Path= is reported instead of being read as a profile.
         replace_in_file(home.profiles_ini(), "Name=default-esr\nIsRelative=1",
                         "Name=default-esr\nIsRelative=0");
     },
     named_file::profiles_ini, "[Profile0] has the relative Path=\"", 2},
    {"extensions.json is not JSON",
     [](const firefox_home &home) { write_whole_file(home.extensions_json(), "{\"addons\": [}"); },
     named_file::extensions_json, "is not valid JSON (it goes wrong at byte 12)", 3},
    {"extensions.json is cut short",
     [](const firefox_home &home) { cut_in_half(home.extensions_json()); },
     named_file::extensions_json, "is not valid JSON (it goes wrong at byte", 3},
    {"extensions.json is binary garbage",
     [](const firefox_home &home) { write_whole_file(home.extensions_json(), binary_garbage()); },
     named_file::extensions_json, "holds a NUL byte at byte 0", 3},
    {"extensions.json is huge", [](const firefox_home &home) { make_huge(home.extensions_json()); },
     named_file::extensions_json, "is larger than 32 MiB; not read", 3},
    {"extensions.json is an endless device",
     [](const firefox_home &home) { replace_with_dev_zero(home.extensions_json()); },
     named_file::extensions_json, "is not a regular file", 3},
    {"extensions.json nests deeper than the stack would take",
     [](const firefox_home &home) {
         write_whole_file(home.extensions_json(), std::string(1000000, '['));
     },
     named_file::extensions_json, "is not valid JSON (it goes wrong at byte 1000)", 3},
    {"extensions.json is an array",
     [](const firefox_home &home) { write_whole_file(home.extensions_json(), "[]"); },
     named_file::extensions_json, "is not a JSON object", 3},
    {"extensions.json has no addons",
     [](const firefox_home &home) {
         edit_json_file(home.extensions_json(),
                        [](cJSON *document) { cJSON_DeleteItemFromObject(document, "addons"); });
     },
     named_file::extensions_json, "has no \"addons\"", 3},
    {"addons is an object",
     [](const firefox_home &home) {
         edit_json_file(home.extensions_json(), [](cJSON *document) {
             cJSON_ReplaceItemInObject(document, "addons", cJSON_CreateObject());
         });
     },
     named_file::extensions_json, "\"addons\" is not an array", 3},
    {"an add-on is a string",
     [](const firefox_home &home) {
         edit_json_file(home.extensions_json(), [](cJSON *document) {
             cJSON_AddItemToArray(json_at(document, {"addons"}), cJSON_CreateString("x"));
         });
     },
     named_file::extensions_json, "addons[11] is not an object", 3},
    {"an add-on's id is a number",
     [](const firefox_home &home) {
         edit_test_addon(home.extensions_json(), [](cJSON *addon) {
             // Without a string id, the problem can quote only the entry's index.
             cJSON_ReplaceItemInObject(addon, "id", cJSON_CreateNumber(7));
         });
     },
     named_file::extensions_json, "addons[10] has no string \"id\"", 3},
    {"an add-on's active is a string",
     [](const firefox_home &home) {
         edit_test_addon(home.extensions_json(), [](cJSON *addon) {
             // Once the id is read, later problems quote it beside the index.
             cJSON_ReplaceItemInObject(addon, "active", cJSON_CreateString("yes"));
         });
     },
     named_file::extensions_json,
     "addons[10] (\"browser-test@zuraze.example\"): \"active\" is not true or false", 3},
    {"an add-on's permissions are a string",
     [](const firefox_home &home) {
         edit_test_addon(home.extensions_json(), [](cJSON *addon) {
             // A string where an array belongs is named by its path inside the entry.
             cJSON_ReplaceItemInObject(json_at(addon, {"userPermissions"}), "permissions",
                                       cJSON_CreateString("nativeMessaging"));
         });
     },
     named_file::extensions_json,
     "addons[10] (\"browser-test@zuraze.example\"): \"userPermissions\": \"permissions\" is not "
     "an array",
     3},
};

TEST(ScanFirefoxProfiles, ABrokenFileIsAProblemThatNamesIt)
{
    for (const broken_case &test : broken_cases) {
        SCOPED_TRACE(test.name);
        firefox_home home;
        // The file's path is taken before the damage, since extensions_json looks the profile
        // directory up and one case removes that directory.
        std::string file =
            test.file == named_file::profiles_ini ? home.profiles_ini() : home.extensions_json();
        test.damage(home);
        profile_scan scan = scan_firefox_profiles(home.root);
        // found holds in every case: profiles.ini exists, even when it is a directory or a FIFO.
        EXPECT_TRUE(scan.found);
        EXPECT_EQ(scan.profiles.size(), test.profiles);
        std::string expected = file + ": " + test.problem;
        // On failure, PrintToString shows every problem line.
        EXPECT_TRUE(has_line_starting(scan.problems, expected))
            << "no line starting \"" << expected << "\" in:\n"
            << testing::PrintToString(scan.problems);
    }
}

// The forms of one add-on's entry that Firefox writes besides the one in the
// fixture, made from it.
struct addon_case {
    const char *name;
    void (*edit)(cJSON *addon);
    bool listed;
    bool native_messaging;
    const char *extension_name;
};

void move_native_messaging(cJSON *addon, const char *to)
{
    // Deletes element 0 of userPermissions.permissions, where the fixture keeps nativeMessaging,
    // then adds it to the named set.
    cJSON *required = json_at(addon, {"userPermissions", "permissions"});
    cJSON_DeleteItemFromArray(required, 0);
    cJSON_AddItemToArray(json_at(addon, {to, "permissions"}),
                         cJSON_CreateString("nativeMessaging"));
}

// Traced: nativeMessaging counts whether it is granted, optional or only requested, and null
// permission sets give false without a problem. A null defaultLocale leaves the name empty. An
// entry that is not visible, or that is a theme, is not listed.
const addon_case addon_cases[] = {
    {"as the fixture has it", [](cJSON *) {}, true, true, test_extension_name},
    {"nativeMessaging optional",
     [](cJSON *addon) { move_native_messaging(addon, "optionalPermissions"); }, true, true,
     test_extension_name},
    {"nativeMessaging requested, not granted yet",
     [](cJSON *addon) { move_native_messaging(addon, "requestedPermissions"); }, true, true,
     test_extension_name},
    {"without nativeMessaging",
     [](cJSON *addon) {
         cJSON_DeleteItemFromArray(json_at(addon, {"userPermissions", "permissions"}), 0);
     },
     true, false, test_extension_name},
    {"without permission sets (older versions)",
     [](cJSON *addon) {
         for (const char *set : {"userPermissions", "optionalPermissions", "requestedPermissions"})
             cJSON_ReplaceItemInObject(addon, set, cJSON_CreateNull());
     },
     true, false, test_extension_name},
    {"without a name",
     [](cJSON *addon) { cJSON_ReplaceItemInObject(addon, "defaultLocale", cJSON_CreateNull()); },
     true, true, ""},
    {"hidden behind another copy",
     [](cJSON *addon) { cJSON_ReplaceItemInObject(addon, "visible", cJSON_CreateFalse()); }, false,
     false, ""},
    {"a theme",
     [](cJSON *addon) { cJSON_ReplaceItemInObject(addon, "type", cJSON_CreateString("theme")); },
     false, false, ""},
};

TEST(ScanFirefoxProfiles, ReadsEachFormOfAnAddOn)
{
    for (const addon_case &test : addon_cases) {
        SCOPED_TRACE(test.name);
        firefox_home home;
        edit_test_addon(home.extensions_json(), test.edit);
        profile_scan scan = scan_firefox_profiles(home.root);
        // None of these forms is a problem, even those the scan does not list.
        EXPECT_EQ(scan.problems, std::vector<std::string>{});
        ASSERT_EQ(scan.profiles.size(), 3U);
        const installed_extension *found =
            find_extension(scan.profiles[0], test_extension_firefox_id);
        // A missing entry fails here only when it should be listed; otherwise the loop skips it.
        ASSERT_EQ(found != nullptr, test.listed);
        if (!found)
            continue;
        // Every listed form stays active, as the fixture's entry is.
        EXPECT_TRUE(found->active);
        EXPECT_EQ(found->native_messaging, test.native_messaging);
        EXPECT_EQ(found->name, test.extension_name);
    }
}

// profiles.ini as people and older versions leave it.
TEST(FirefoxProfilesFromIni, ListsProfilesByNumberWithTheirDirectories)
{
    problem_list problems;
    // Traced: a [General] section with CRLF line ends, blank lines, and ; or # comments, even
    // indented, adds nothing. [Profile02] and [Profiles] are not profile sections, and the later
    // Name= wins. Profiles sort by number, 1, 2, 10, not as text, where "10" sorts before "2".
    std::vector<browser_profile> profiles = firefox_profiles_from_ini(
        "[General]\r\nStartWithLastProfile=1\r\n\r\n"
        "[Profile10]\nName=ten\nIsRelative=1\nPath=Profiles/ten.x\n"
        "[Profile2]\nIsRelative=0\nPath=/elsewhere/two/\n"
        "  ; a comment\n# another\n"
        "[Profile02]\nName=not a profile: Firefox never writes a leading zero\nPath=/x\n"
        "[Profiles]\nName=not a profile either\nPath=/y\n"
        "[Profile1]\nName=one\nIsRelative=1\nPath=one\nName=one, renamed\n",
        "/root/", problems);
    EXPECT_EQ(problems.whats, std::vector<std::string>{});
    ASSERT_EQ(profiles.size(), 3U);
    EXPECT_EQ(profiles[0].name, "one, renamed");
    // A relative Path= is joined to the root without doubling the slash of "/root/".
    EXPECT_EQ(profiles[0].path, "/root/one");
    // Even with the trailing slash, the name is "two".
    EXPECT_EQ(profiles[1].name, "two"); // no Name=: its directory's
    // An absolute Path= is kept as written, trailing slash included.
    EXPECT_EQ(profiles[1].path, "/elsewhere/two/");
    EXPECT_EQ(profiles[2].name, "ten");
    EXPECT_EQ(profiles[2].path, "/root/Profiles/ten.x");
}

} // namespace
