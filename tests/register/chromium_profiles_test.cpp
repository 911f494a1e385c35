/*
 * Tests the scan of a Chromium-style user data directory against a real fixture copied into a
 * scratch home. Each test builds a fresh chromium_home, optionally damages or edits its JSON files
 * through cJSON helpers, then calls scan_chromium_profiles and checks found, the profiles read
 * from Local State, each profile's extensions and the problem lines. Table-driven cases pair a
 * damaging function with the problem prefix and with how many profiles and whether the test
 * extension should survive. Extension entries are read from Secure Preferences before Preferences,
 * and a broken file becomes a problem naming that file instead of stopping the scan.
 */
#include "chromium_profiles.hpp"

#include "damaged_files.hpp"
#include "profile_fixtures.hpp"
#include "scratch_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Appears in both fixture profiles, so every scan can check it in each profile.
constexpr const char *pdf_viewer_id = "mhjfbmdgcfjbbpaeojofohoefgiehjai";

// A home holding the real Chromium fixture, for a test to look at or damage.
struct chromium_home {
    // Declared before user_data so the scratch directory exists when user_data is built from its
    // path.
    scratch_dir scratch;
    std::string user_data;

    // below_home lets one fixture be placed where different browsers and packagings keep their
    // user data.
    explicit chromium_home(const std::string &below_home = ".config/chromium")
        : user_data(scratch.path() + "/" + below_home)
    {
        install_chromium_fixture(user_data);
    }
    // Joins a path relative to the user data directory, such as "Default/Preferences".
    std::string file(const std::string &relative) const
    {
        return user_data + "/" + relative;
    }
};

// What Chromium wrote: Local State lists Default ("Your Chromium"), which
// loaded the test extension unpacked, and "Profile 1" ("Person 1"), which
// did not. Both have the built-in PDF viewer, whose manifest Chromium keeps.
void expect_the_real_profiles(const profile_scan &scan, const chromium_home &home)
{
    EXPECT_TRUE(scan.found);
    EXPECT_EQ(scan.problems, std::vector<std::string>{});
    // Stops the check here so the two indexed profiles below are never read out of range.
    ASSERT_EQ(scan.profiles.size(), 2U);
    EXPECT_EQ(scan.profiles[0].name, "Your Chromium");
    EXPECT_EQ(scan.profiles[0].path, home.file("Default"));
    EXPECT_EQ(scan.profiles[1].name, "Person 1");
    EXPECT_EQ(scan.profiles[1].path, home.file("Profile 1"));

    // The test extension is expected only in Default, loaded unpacked there.
    const installed_extension *loaded =
        find_extension(scan.profiles[0], test_extension_chromium_id);
    ASSERT_NE(loaded, nullptr);
    // Without a stored manifest the name stays empty; the other flags still come from the
    // preferences.
    EXPECT_EQ(loaded->name, ""); // Chromium stores no manifest for an unpacked extension
    EXPECT_TRUE(loaded->active);
    EXPECT_TRUE(loaded->native_messaging);

    for (const browser_profile &profile : scan.profiles) {
        const installed_extension *viewer = find_extension(profile, pdf_viewer_id);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->name, "Chromium PDF Viewer");
        EXPECT_TRUE(viewer->active);
        // The viewer is active but must not be counted as using native messaging.
        EXPECT_FALSE(viewer->native_messaging);
    }
    EXPECT_EQ(find_extension(scan.profiles[1], test_extension_chromium_id), nullptr);
}

// Chromium, Brave, Edge, and the Flatpak and snap of Chromium.
TEST(ScanChromiumProfiles, FindsTheRealProfilesWhereverTheBrowserKeepsThem)
{
    // Five user data locations, each given its own fresh fixture, must all yield the same two
    // profiles.
    for (const char *user_data :
         {".config/chromium", ".config/BraveSoftware/Brave-Browser", ".config/microsoft-edge",
          ".var/app/org.chromium.Chromium/config/chromium", "snap/chromium/common/chromium"}) {
        // Labels any failure with the location being scanned.
        SCOPED_TRACE(user_data);
        chromium_home home(user_data);
        expect_the_real_profiles(scan_chromium_profiles(home.user_data), home);
    }
}

TEST(ScanChromiumProfiles, ChangesNothingItReads)
{
    chromium_home home;
    // A snapshot of the whole scratch tree is taken before the scan and compared after it.
    std::map<std::string, std::string> before = tree_state(home.scratch.path());
    scan_chromium_profiles(home.user_data);
    EXPECT_EQ(tree_state(home.scratch.path()), before);
}

TEST(ScanChromiumProfiles, ABrowserNeverStartedHasNoProfilesAndNoProblems)
{
    scratch_dir scratch;
    // An existing but empty directory and a missing one both count as a browser never started.
    for (const std::string &user_data : {scratch.path(), scratch.path() + "/no/such/dir"}) {
        profile_scan scan = scan_chromium_profiles(user_data);
        EXPECT_FALSE(scan.found);
        EXPECT_TRUE(scan.profiles.empty());
        EXPECT_EQ(scan.problems, std::vector<std::string>{});
    }
}

// Hands edit the test extension's live node inside Default/Preferences, so its changes are part of
// what edit_json_file edits.
void edit_test_extension(const chromium_home &home, const std::function<void(cJSON *)> &edit)
{
    edit_json_file(home.file("Default/Preferences"), [&](cJSON *document) {
        edit(json_at(document, {"extensions", "settings", test_extension_chromium_id}));
    });
}

// One way to damage the fixture and what the scan must then report.
struct broken_case {
    const char *name;
    void (*damage)(const chromium_home &home);
    const char *file;    // below the user data directory
    // Compared as a line prefix, so variable tails such as byte offsets or directory paths need
    // not be spelled out.
    const char *problem; // what the line says after "FILE: "
    // Damage to Local State leaves 0, a rejected or missing profile entry leaves the others, and
    // damage to Preferences keeps both.
    size_t profiles;     // the profiles still found
    bool extension;      // whether the test extension is still found in Default
};

// Damage to Local State loses every profile; damage to one profile's files keeps both profiles but
// may lose the test extension.
const broken_case broken_cases[] = {
    {"Local State is a FIFO, which nobody writes",
     [](const chromium_home &home) { replace_with_fifo(home.file("Local State")); }, "Local State",
     "is not a regular file", 0, false},
    {"Local State is huge", [](const chromium_home &home) { make_huge(home.file("Local State")); },
     "Local State", "is larger than 32 MiB; not read", 0, false},
    {"Local State is cut short",
     [](const chromium_home &home) { cut_in_half(home.file("Local State")); }, "Local State",
     "is not valid JSON (it goes wrong at byte", 0, false},
    {"Local State is binary garbage",
     [](const chromium_home &home) {
         // The garbage starts with a NUL, so the problem names byte 0 instead of a JSON error.
         write_whole_file(home.file("Local State"), binary_garbage());
     },
     "Local State", "holds a NUL byte at byte 0", 0, false},
    {"Local State nests deeper than the stack would take",
     [](const chromium_home &home) {
         // Each level adds the 11 bytes of {"profile":, so an error at byte 11000 means parsing
         // stops after 1000 levels instead of descending all 100000.
         std::string deep;
         for (int level = 0; level < 100000; ++level)
             deep += "{\"profile\":";
         write_whole_file(home.file("Local State"), deep);
     },
     "Local State", "is not valid JSON (it goes wrong at byte 11000)", 0, false},
    {"Local State's profile is a string",
     [](const chromium_home &home) {
         edit_json_file(home.file("Local State"), [](cJSON *document) {
             // The key is present but of the wrong type, which must be reported differently from a
             // missing key.
             cJSON_ReplaceItemInObject(document, "profile", cJSON_CreateString("Default"));
         });
     },
     "Local State", "\"profile\" is not an object", 0, false},
    {"Local State lists no profiles",
     [](const chromium_home &home) {
         edit_json_file(home.file("Local State"), [](cJSON *document) {
             // Local State stays valid JSON but has no profile list, so no profiles are found.
             cJSON_DeleteItemFromObject(json_at(document, {"profile"}), "info_cache");
         });
     },
     "Local State", "has no \"profile\": \"info_cache\"", 0, false},
    {"a profile outside the user data directory",
     [](const chromium_home &home) {
         edit_json_file(home.file("Local State"), [](cJSON *document) {
             // A key that escapes the user data directory is rejected alone; the two real profiles
             // are still scanned.
             cJSON_AddItemToObject(json_at(document, {"profile", "info_cache"}), "../Default",
                                   cJSON_CreateObject());
         });
     },
     "Local State", "profile \"../Default\": not a directory name", 2, true},
    {"a profile's name is a number",
     [](const chromium_home &home) {
         edit_json_file(home.file("Local State"), [](cJSON *document) {
             // Only Profile 1's entry is bad, yet both profiles are still expected, so a bad name
             // is reported without dropping the profile.
             cJSON_ReplaceItemInObject(json_at(document, {"profile", "info_cache", "Profile 1"}),
                                       "name", cJSON_CreateNumber(1));
         });
     },
     "Local State", "profile \"Profile 1\": \"name\" is not a string", 2, true},
    {"a listed profile's directory is gone",
     [](const chromium_home &home) { fs::remove_all(home.file("Profile 1")); }, "Local State",
     "profile \"Person 1\" is listed, but its directory \"", 1, true},
    {"Preferences is gone",
     [](const chromium_home &home) { fs::remove(home.file("Default/Preferences")); },
     "Default/Preferences", "is missing", 2, false},
    {"Preferences is cut short",
     [](const chromium_home &home) { cut_in_half(home.file("Default/Preferences")); },
     "Default/Preferences", "is not valid JSON (it goes wrong at byte", 2, false},
    {"Preferences is binary garbage",
     [](const chromium_home &home) {
         // Preferences is unreadable, so the test extension, which only Preferences lists here, is
         // lost.
         write_whole_file(home.file("Default/Preferences"), binary_garbage());
     },
     "Default/Preferences", "holds a NUL byte at byte 0", 2, false},
    {"Preferences is huge",
     [](const chromium_home &home) { make_huge(home.file("Default/Preferences")); },
     "Default/Preferences", "is larger than 32 MiB; not read", 2, false},
    {"Preferences is followed by more than white space",
     [](const chromium_home &home) {
         // Valid JSON followed by a second value must fail as a whole instead of reading the first
         // value.
         write_whole_file(home.file("Default/Preferences"),
                          read_file(home.file("Default/Preferences")) + "{}");
     },
     "Default/Preferences", "is not valid JSON (it goes wrong at byte", 2, false},
    {"extensions is an array",
     [](const chromium_home &home) {
         edit_json_file(home.file("Default/Preferences"), [](cJSON *document) {
             // With extensions the wrong type no extension of Default can be read, so the test
             // extension disappears.
             cJSON_ReplaceItemInObject(document, "extensions", cJSON_CreateArray());
         });
     },
     "Default/Preferences", "\"extensions\" is not an object", 2, false},
    {"an extension's settings are a number",
     [](const chromium_home &home) {
         edit_json_file(home.file("Default/Preferences"), [](cJSON *document) {
             // A non-object entry is reported under its ID and that extension is left out.
             cJSON_ReplaceItemInObject(json_at(document, {"extensions", "settings"}),
                                       test_extension_chromium_id, cJSON_CreateNumber(1));
         });
     },
     "Default/Preferences", "extension \"agealdpoblodceghloenemmolbkkcpmk\": not an object", 2,
     false},
    {"an extension's disable_reasons are a string",
     [](const chromium_home &home) {
         edit_test_extension(home, [](cJSON *extension) {
             // A bad field is reported but the extension is still listed, since the expected
             // extension flag stays true.
             cJSON_ReplaceItemInObject(extension, "disable_reasons", cJSON_CreateString("none"));
         });
     },
     "Default/Preferences",
     "extension \"agealdpoblodceghloenemmolbkkcpmk\": \"disable_reasons\" is not an array or a "
     "number",
     2, true},
    {"an extension's active permissions are a list",
     [](const chromium_home &home) {
         edit_test_extension(home, [](cJSON *extension) {
             // As with disable_reasons, the entry survives a wrongly typed permissions field.
             cJSON_ReplaceItemInObject(extension, "active_permissions", cJSON_CreateArray());
         });
     },
     "Default/Preferences",
     "extension \"agealdpoblodceghloenemmolbkkcpmk\": \"active_permissions\" is not an object", 2,
     true},
    {"Secure Preferences is binary garbage, Preferences still counts",
     [](const chromium_home &home) {
         // A broken Secure Preferences is reported, yet the extension is still read from
         // Preferences.
         write_whole_file(home.file("Default/Secure Preferences"), binary_garbage());
     },
     "Default/Secure Preferences", "holds a NUL byte at byte 0", 2, true},
};

// Each case starts from a fresh copy of the fixture, so damage never carries over to the next
// case.
TEST(ScanChromiumProfiles, ABrokenFileIsAProblemThatNamesIt)
{
    for (const broken_case &test : broken_cases) {
        SCOPED_TRACE(test.name);
        chromium_home home;
        test.damage(home);
        profile_scan scan = scan_chromium_profiles(home.user_data);
        EXPECT_TRUE(scan.found);
        EXPECT_EQ(scan.profiles.size(), test.profiles);
        // Checked only when a profile exists, so indexing profiles[0] never runs on an empty list.
        bool extension =
            !scan.profiles.empty() && find_extension(scan.profiles[0], test_extension_chromium_id);
        EXPECT_EQ(extension, test.extension);
        // The problem line must start with the full file path, a colon and the expected text.
        std::string expected = home.file(test.file) + ": " + test.problem;
        EXPECT_TRUE(has_line_starting(scan.problems, expected))
            << "no line starting \"" << expected << "\" in:\n"
            << testing::PrintToString(scan.problems);
    }
}

TEST(ScanChromiumProfiles, AMissingSecurePreferencesIsNoProblem)
{
    chromium_home home;
    // Only Secure Preferences is removed; Preferences alone must supply the extension without any
    // problem.
    fs::remove(home.file("Default/Secure Preferences"));
    profile_scan scan = scan_chromium_profiles(home.user_data);
    EXPECT_EQ(scan.problems, std::vector<std::string>{});
    ASSERT_EQ(scan.profiles.size(), 2U);
    EXPECT_NE(find_extension(scan.profiles[0], test_extension_chromium_id), nullptr);
}

// The forms of one extension's entry that Chromium writes besides the one in
// the fixture (other versions, other kinds of extension), made from it.
struct entry_case {
    const char *name;
    void (*edit)(cJSON *extension);
    // Whether the entry still counts as installed; when false, the remaining fields are not
    // checked.
    bool listed;
    bool active;
    bool native_messaging;
    // The manifest name expected, empty when the entry has no stored manifest.
    const char *extension_name;
};

// Deleting first makes this work whether or not name already exists, since replacing alone needs
// an existing key.
void set(cJSON *object, const char *name, cJSON *value)
{
    cJSON_DeleteItemFromObject(object, name);
    cJSON_AddItemToObject(object, name, value);
}

// Builds a JSON array of numbers, the list form of disable_reasons.
cJSON *reasons(std::initializer_list<int> values)
{
    cJSON *list = cJSON_CreateArray();
    for (int value : values)
        cJSON_AddItemToArray(list, cJSON_CreateNumber(value));
    return list;
}

// Drops both permission sets so only the stored manifest can say that nativeMessaging is used.
void store_manifest(cJSON *extension, const char *permissions_name)
{
    cJSON_DeleteItemFromObject(extension, "active_permissions");
    cJSON_DeleteItemFromObject(extension, "granted_permissions");
    cJSON *manifest = cJSON_CreateObject();
    cJSON_AddStringToObject(manifest, "name", "Stored name");
    cJSON *permissions = cJSON_AddArrayToObject(manifest, permissions_name);
    // A non-string entry comes before the nativeMessaging string, so the reader must skip entries
    // that are not strings.
    cJSON *file_system = cJSON_CreateObject();
    cJSON_AddItemToObject(file_system, "fileSystem", cJSON_CreateArray());
    cJSON_AddItemToArray(permissions, file_system);
    cJSON_AddItemToArray(permissions, cJSON_CreateString("nativeMessaging"));
    set(extension, "manifest", manifest);
}

// Each row edits the fixture's entry into another form and gives the expected listed, active,
// native messaging and name.
const entry_case entry_cases[] = {
    {"as the fixture has it", [](cJSON *) {}, true, true, true, ""},
    {"disabled by a reason",
     [](cJSON *extension) { set(extension, "disable_reasons", reasons({1})); }, true, false, true,
     ""},
    {"disabled, reasons as a bit mask (older versions)",
     [](cJSON *extension) { set(extension, "disable_reasons", cJSON_CreateNumber(8)); }, true,
     false, true, ""},
    {"no reasons as a bit mask",
     [](cJSON *extension) { set(extension, "disable_reasons", cJSON_CreateNumber(0)); }, true, true,
     true, ""},
    {"disabled by its state (older versions)",
     [](cJSON *extension) {
         // Without disable_reasons, the state field alone decides: 0 disabled, 1 enabled, and in
         // the later case 2 means not listed.
         cJSON_DeleteItemFromObject(extension, "disable_reasons");
         set(extension, "state", cJSON_CreateNumber(0));
     },
     true, false, true, ""},
    {"enabled by its state (older versions)",
     [](cJSON *extension) { set(extension, "state", cJSON_CreateNumber(1)); }, true, true, true,
     ""},
    {"an external extension that the user removed",
     [](cJSON *extension) { set(extension, "state", cJSON_CreateNumber(2)); }, false, false, false,
     ""},
    {"what is left of a removed extension: no location",
     [](cJSON *extension) { cJSON_DeleteItemFromObject(extension, "location"); }, false, false,
     false, ""},
    {"its manifest stored, with nativeMessaging",
     [](cJSON *extension) { store_manifest(extension, "permissions"); }, true, true, true,
     "Stored name"},
    {"its manifest stored, with nativeMessaging optional",
     [](cJSON *extension) { store_manifest(extension, "optional_permissions"); }, true, true, true,
     "Stored name"},
    {"nativeMessaging granted once, not active now",
     [](cJSON *extension) {
         // Index 0 is nativeMessaging, as the next case shows: dropping it from both lists turns
         // native messaging off.
         cJSON_DeleteItemFromArray(json_at(extension, {"active_permissions", "api"}), 0);
     },
     true, true, true, ""},
    {"no nativeMessaging",
     [](cJSON *extension) {
         cJSON_DeleteItemFromArray(json_at(extension, {"active_permissions", "api"}), 0);
         // Removed from the granted permissions too, so nothing is left to show native messaging.
         cJSON_DeleteItemFromArray(json_at(extension, {"granted_permissions", "api"}), 0);
     },
     true, true, false, ""},
};

// Every form must scan without problems and leave both profiles in place.
TEST(ScanChromiumProfiles, ReadsEachFormOfAnExtensionsEntry)
{
    for (const entry_case &test : entry_cases) {
        SCOPED_TRACE(test.name);
        chromium_home home;
        edit_test_extension(home, test.edit);
        profile_scan scan = scan_chromium_profiles(home.user_data);
        EXPECT_EQ(scan.problems, std::vector<std::string>{});
        ASSERT_EQ(scan.profiles.size(), 2U);
        const installed_extension *found =
            find_extension(scan.profiles[0], test_extension_chromium_id);
        // An assertion here keeps the loop from reading fields of an entry that should be absent.
        ASSERT_EQ(found != nullptr, test.listed);
        // An unlisted entry has nothing further to check, so the loop moves on.
        if (!found)
            continue;
        EXPECT_EQ(found->active, test.active);
        EXPECT_EQ(found->native_messaging, test.native_messaging);
        EXPECT_EQ(found->name, test.extension_name);
    }
}

// Builds that guard extensions.settings keep it in Secure Preferences; that
// copy counts before a stale one in Preferences.
TEST(ScanChromiumProfiles, ReadsExtensionsFromSecurePreferencesFirst)
{
    chromium_home home;
    cJSON *extensions = nullptr;
    cJSON *stale = nullptr;
    edit_json_file(home.file("Default/Preferences"), [&](cJSON *document) {
        // Detaching moves the whole extensions object out of Preferences into this pointer, so
        // Preferences now has no extensions.
        extensions = cJSON_DetachItemFromObject(document, "extensions");
        // A deep copy of the test entry, kept for the second half as the stale Preferences entry.
        stale = cJSON_Duplicate(json_at(extensions, {"settings", test_extension_chromium_id}), 1);
    });
    edit_json_file(home.file("Default/Secure Preferences"), [&](cJSON *document) {
        // The detached object is now owned by the Secure Preferences document.
        cJSON_AddItemToObject(document, "extensions", extensions);
    });
    profile_scan scan = scan_chromium_profiles(home.user_data);
    EXPECT_EQ(scan.problems, std::vector<std::string>{});
    ASSERT_EQ(scan.profiles.size(), 2U);
    const installed_extension *found = find_extension(scan.profiles[0], test_extension_chromium_id);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->active);
    EXPECT_TRUE(found->native_messaging);
    // The PDF viewer is found too, although only Secure Preferences now holds extensions.
    EXPECT_NE(find_extension(scan.profiles[0], pdf_viewer_id), nullptr);

    // Puts a disabled copy of the test entry back into Preferences to check which file wins.
    edit_json_file(home.file("Default/Preferences"), [&](cJSON *document) {
        set(stale, "disable_reasons", reasons({1}));
        // Preferences has no extensions object at this point, so both levels are created.
        cJSON *settings =
            cJSON_AddObjectToObject(cJSON_AddObjectToObject(document, "extensions"), "settings");
        // The stale copy is now owned by the Preferences document.
        cJSON_AddItemToObject(settings, test_extension_chromium_id, stale);
    });
    scan = scan_chromium_profiles(home.user_data);
    EXPECT_EQ(scan.problems, std::vector<std::string>{});
    // Counts entries for the test ID; exactly one shows the two files are not merged into
    // duplicates.
    size_t copies = 0;
    for (const installed_extension &extension : scan.profiles[0].extensions)
        copies += extension.id == test_extension_chromium_id ? 1U : 0U;
    EXPECT_EQ(copies, 1U);
    found = find_extension(scan.profiles[0], test_extension_chromium_id);
    ASSERT_NE(found, nullptr);
    // Still active, so the Secure Preferences entry beat the disabled copy in Preferences.
    EXPECT_TRUE(found->active);
}

} // namespace
