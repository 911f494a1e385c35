/*
 * Checks that each ID validator accepts the browsers' forms and rejects the nearest wrong ones,
 * one table row per string. It also checks that chromium_origin wraps a Chromium ID as its origin.
 */
#include "extension_ids.hpp"

#include <gtest/gtest.h>

namespace {

struct form_case {
    // Plain function pointers let one table hold cases for all four validators.
    bool (*check)(const std::string &);
    const char *text;
    bool valid;
};

// The forms that the browsers accept, at their edges.
const form_case form_cases[] = {
    {is_manifest_name, "zuraze_host", true},
    {is_manifest_name, "org.zuraze_test.host2", true},
    {is_manifest_name, "", false},
    {is_manifest_name, "Zuraze", false},
    {is_manifest_name, ".zuraze", false},
    {is_manifest_name, "zuraze.", false},
    {is_manifest_name, "zuraze..host", false},
    {is_manifest_name, "zuraze-host", false},
    {is_chromium_id, "abcdefghijklmnopabcdefghijklmnop", true},
    {is_chromium_id, "abcdefghijklmnopabcdefghijklmno", false},
    {is_chromium_id, "abcdefghijklmnopabcdefghijklmnopa", false},
    {is_chromium_id, "qbcdefghijklmnopabcdefghijklmnop", false},
    {is_chromium_id, "Abcdefghijklmnopabcdefghijklmnop", false},
    {is_firefox_id, "zuraze@zuraze.example", true},
    {is_firefox_id, "@zuraze.example", true},
    {is_firefox_id, "{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", true},
    {is_firefox_id, "{0A1B2C3D-4E5F-6A7B-8C9D-0E1F2A3B4C5D}", true},
    {is_firefox_id, "zuraze", false},
    {is_firefox_id, "zuraze@", false},
    {is_firefox_id, "a@b@c", false},
    {is_firefox_id, "a@b c", false},
    {is_firefox_id, "a@b\nc@d", false},
    {is_firefox_id, "{1234}", false},
    {is_firefox_id, "{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5}", false},
    {is_firefox_id, "{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5dd}", false},
    {is_firefox_id, "0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d", false},
    {is_firefox_id, "", false},
    {is_chromium_origin, "chrome-extension://abcdefghijklmnopabcdefghijklmnop/", true},
    {is_chromium_origin, "chrome-extension://abcdefghijklmnopabcdefghijklmnop", false},
    {is_chromium_origin, "chrome-extension://abcdefghijklmnopabcdefghijklmnoq/", false},
    {is_chromium_origin, "chrome-extension://*/", false},
    {is_chromium_origin, "https://abcdefghijklmnopabcdefghijklmnop/", false},
};

TEST(ExtensionIds, AcceptExactlyTheBrowsersForms)
{
    for (const form_case &c : form_cases)
        EXPECT_EQ(c.check(c.text), c.valid) << "\"" << c.text << "\"";
    EXPECT_EQ(chromium_origin("abcdefghijklmnopabcdefghijklmnop"),
              "chrome-extension://abcdefghijklmnopabcdefghijklmnop/");
}

} // namespace
