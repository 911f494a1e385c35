#include "doctor_setup.hpp"
#include "profile_fixtures.hpp"

#include <cJSON.h>
#include <gtest/gtest.h>

namespace {

const std::string other_chromium_id = "ponmlkjihgfedcbaponmlkjihgfedcba";
const std::string other_firefox_id = "other@zuraze.example";

// The message of the check of browser in doctor's JSON report, or "".
std::string json_message(const std::string &report, const std::string &browser,
                         const std::string &check)
{
    cJSON *document = cJSON_Parse(report.c_str());
    std::string message;
    const cJSON *item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(document, "checks"))
    {
        const char *its_browser =
            cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "browser"));
        if (its_browser && its_browser == browser &&
            check == cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "check")))
            message = std::string(
                          cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "status"))) +
                      " " + cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(item, "message"));
    }
    cJSON_Delete(document);
    return message;
}

// A home where real Chromium and Firefox ESR wrote their profiles, with the
// test extension installed: Chromium's user data in ~/.config/chromium,
// Firefox's profiles.ini in ~/.config/mozilla/firefox, where Firefox 153
// puts it when ~/.mozilla/firefox does not exist (its hosts are still read
// from ~/.mozilla).
struct browsers_home : doctor_setup {
    std::string chromium = home.path() + "/.config/chromium";
    std::string firefox = home.path() + "/.config/mozilla/firefox";

    browsers_home()
    {
        install_chromium_fixture(chromium);
        install_firefox_fixture(firefox, home.path() + "/firefox-profiles/other");
    }

    // Installs the manifests with the two IDs allowed; gives the doctor
    // command for the same IDs.
    std::vector<std::string> install_allowing(const std::string &chromium_id,
                                              const std::string &firefox_id)
    {
        std::vector<std::string> ids = {"--chromium-id", chromium_id, "--firefox-id", firefox_id};
        std::vector<std::string> install = ids;
        install.emplace_back("install");
        EXPECT_EQ(run(install).status, 0);
        ids.emplace_back("doctor");
        return ids;
    }
};

TEST(DoctorExtension, NamesTheExtensionThatRealBrowsersHaveInstalled)
{
    browsers_home s;
    command_result run =
        s.run(s.install_allowing(test_extension_chromium_id, test_extension_firefox_id));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has_line(run.out, "PASS chromium extension: the profile \"Your Chromium\" (" +
                                      s.chromium + "/Default) has " + test_extension_chromium_id +
                                      " enabled, which \"allowed_origins\" allows"))
        << run.out;
    EXPECT_TRUE(has_line(run.out, "PASS firefox extension: the profile \"default-esr\" (" +
                                      directory_ending_in(s.firefox, ".default-esr") + ") has \"" +
                                      test_extension_name + "\" (" + test_extension_firefox_id +
                                      ") enabled, which \"allowed_extensions\" allows"))
        << run.out;
    EXPECT_NE(run.out.find("\nsummary: 11 PASS, 0 WARN, 0 FAIL\n"), std::string::npos) << run.out;
}

// The failure users meet most: the manifest allows an ID other than the one
// installed. doctor names the one installed and the command that allows it,
// in text and in JSON; what the profiles hold is printed cleaned.
TEST(DoctorExtension, SaysWhichIdToRegisterWhenTheManifestAllowsAnother)
{
    browsers_home s;
    edit_json_file(s.chromium + "/Local State", [](cJSON *document) {
        cJSON *profile = json_at(document, {"profile", "info_cache", "Default"});
        cJSON_ReplaceItemInObject(profile, "name",
                                  cJSON_CreateString("Your\x1b[31m Chromium\n\xc2\x9b\xff"));
    });
    std::vector<std::string> doctor = s.install_allowing(other_chromium_id, other_firefox_id);
    command_result run = s.run(doctor);
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string chromium_line =
        "WARN chromium extension: no profile of chromium has an extension that "
        "\"allowed_origins\" allows (" +
        other_chromium_id +
        "); installed there and asking for nativeMessaging: " + test_extension_chromium_id +
        " in \"Your [31m Chromium ??\"; if that is the Zuraze Browser Extension, allow it: "
        "zuraze-host-register install --chromium-id " +
        test_extension_chromium_id + " chromium";
    const std::string described =
        "\"" + std::string(test_extension_name) + "\" (" + test_extension_firefox_id + ")";
    const std::string firefox_line =
        "WARN firefox extension: no profile of firefox has an extension that "
        "\"allowed_extensions\" allows (" +
        other_firefox_id + "); installed there and asking for nativeMessaging: " + described +
        " in \"default-esr\", " + described +
        " in \"other\"; if that is the Zuraze Browser Extension, allow it: zuraze-host-register "
        "install --firefox-id " +
        test_extension_firefox_id + " firefox";
    EXPECT_TRUE(has_line(run.out, chromium_line)) << run.out;
    EXPECT_TRUE(has_line(run.out, firefox_line)) << run.out;

    doctor.emplace_back("--json");
    command_result json = s.run(doctor);
    EXPECT_EQ(json.status, 0) << json.out;
    const std::string chromium_prefix = "WARN chromium extension: ";
    const std::string firefox_prefix = "WARN firefox extension: ";
    EXPECT_EQ(json_message(json.out, "chromium", "extension"),
              "WARN " + chromium_line.substr(chromium_prefix.size()));
    EXPECT_EQ(json_message(json.out, "firefox", "extension"),
              "WARN " + firefox_line.substr(firefox_prefix.size()));

    // What doctor says to run makes the next doctor pass.
    ASSERT_EQ(s.run({"install", "--chromium-id", test_extension_chromium_id, "chromium"}).status,
              0);
    run = s.run({"doctor", "--chromium-id", test_extension_chromium_id, "chromium"});
    EXPECT_NE(run.out.find("PASS chromium extension: "), std::string::npos) << run.out;
}

} // namespace
