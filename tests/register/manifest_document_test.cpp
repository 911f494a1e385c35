/*
 * Tests the manifest code as a round trip and as a strict reader. render_manifest builds the text
 * for a browser family, and parse_manifest reads text back into a manifest_reading whose members
 * each carry a member_kind and either a value or a list of entries. read_manifest_file checks the
 * file itself before it parses anything, and reports refusals with the path in the error. The
 * cases check that escapes survive the round trip, that each family gets only its own allow-list
 * member, that invalid JSON is told apart from JSON that is not an object, and what each member's
 * kind becomes when it has an odd type.
 */
#include "build_settings.hpp"
#include "manifest_document.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// What is rendered reads back as it was given, escapes and all, for both
// families.
TEST(ManifestDocument, RendersWhatReadsBack)
{
    // The path holds quotes, a backslash, spaces and non-ASCII bytes, so it compares equal only if
    // rendering escapes each one and parsing undoes the escapes.
    const std::string path = "/opt/a \"quoted\" \\ dir/\xc3\xbc/zuraze-host";
    manifest_reading chromium = parse_manifest(
        render_manifest(browser_family::chromium, "org.zuraze.host", path,
                        {"abcdefghijklmnopabcdefghijklmnop", "ponmlkjihgfedcbaponmlkjihgfedcba"}));
    ASSERT_EQ(chromium.json, manifest_json::valid) << chromium.error;
    EXPECT_EQ(chromium.name.value, "org.zuraze.host");
    EXPECT_EQ(chromium.description.value, manifest_description);
    EXPECT_EQ(chromium.path.value, path);
    EXPECT_EQ(chromium.type.value, "stdio");
    EXPECT_EQ(chromium.allowed_origins.entries,
              (std::vector<std::string>{"chrome-extension://abcdefghijklmnopabcdefghijklmnop/",
                                        "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/"}));
    // A Chromium manifest has no allowed_extensions member at all, and a Firefox manifest has no
    // allowed_origins member.
    EXPECT_EQ(chromium.allowed_extensions.kind, member_kind::missing);

    manifest_reading firefox = parse_manifest(
        render_manifest(browser_family::firefox, "zuraze_host", "/usr/bin/zuraze-host", {"a@b"}));
    EXPECT_EQ(firefox.allowed_extensions.entries, std::vector<std::string>{"a@b"});
    EXPECT_EQ(firefox.allowed_origins.kind, member_kind::missing);
}

// The mark line is one line of every rendered manifest.
TEST(ManifestDocument, MarksWhatItRenders)
{
    std::string text = render_manifest(browser_family::firefox, "zuraze_host", "/x", {"a@b"});
    // Putting "\n" in front lets the mark match even when it is the first line of the text.
    EXPECT_NE(("\n" + text).find("\n" + manifest_mark_line() + "\n"), std::string::npos) << text;
    EXPECT_NE(manifest_mark_line().find(manifest_description), std::string::npos);
}

struct reading_case {
    const char *name;
    std::string text;
    manifest_json json;
    // The error is checked by substring, so an empty one matches any error, including none.
    std::string error; // part of it
};

// "{}{}" shows that text after the first document is refused rather than ignored.
const reading_case reading_cases[] = {
    {"text after the document", "{}{}", manifest_json::invalid, "invalid JSON near \"{}\""},
    {"a NUL byte", std::string("{}\0", 3), manifest_json::invalid, "a NUL byte in the file"},
    {"empty", "", manifest_json::invalid, "invalid JSON near the end of the file"},
    {"cut short", "{\"name\": \"zur", manifest_json::invalid, "invalid JSON near"},
    {"binary", "\x89PNG\r\n\x1a\n", manifest_json::invalid, "invalid JSON near"},
    {"an array", "[1, 2]", manifest_json::not_object, ""},
    {"a string", "\"zuraze\"", manifest_json::not_object, ""},
    {"an object", " {\"name\": 1}\n", manifest_json::valid, ""},
};

TEST(ManifestDocument, ReadsStrictly)
{
    for (const reading_case &c : reading_cases) {
        SCOPED_TRACE(c.name);
        manifest_reading reading = parse_manifest(c.text);
        // read is true for every case here, because the text is passed in directly; in these tests
        // only read_manifest_file sets it false.
        EXPECT_TRUE(reading.read);
        EXPECT_EQ(reading.json, c.json);
        EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    }
    // name given as a number is kind other, not string. Non-string entries of allowed_origins come
    // back as their JSON text ("2", "null", "{}"). A single string where an array belongs makes
    // the member other.
    manifest_reading kinds =
        parse_manifest("{\"name\": 1, \"path\": \"/x\", \"allowed_origins\": [\"a\", 2, null, {}], "
                       "\"allowed_extensions\": \"a@b\"}");
    EXPECT_EQ(kinds.name.kind, member_kind::other);
    EXPECT_EQ(kinds.path.kind, member_kind::string);
    EXPECT_EQ(kinds.type.kind, member_kind::missing);
    EXPECT_EQ(kinds.allowed_origins.entries, (std::vector<std::string>{"a", "2", "null", "{}"}));
    EXPECT_EQ(kinds.allowed_extensions.kind, member_kind::other);
}

// A file that is not a small regular one is refused unread, naming it; a
// FIFO without a writer must not hang the reader.
TEST(ManifestDocument, RefusesWhatIsNoManifestFile)
{
    scratch_dir dir;
    std::string fifo = dir.path() + "/fifo.json";
    // A FIFO with no writer would block a plain open for reading, so the reader must refuse it
    // before it opens the file.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 2 MiB of spaces is refused for its size alone.
    std::string huge = dir.write_file("huge.json", std::string(2 * 1024 * 1024, ' '));
    const std::string missing = dir.path() + "/missing.json";
    for (const std::string &file : {fifo, huge, missing, dir.path()}) {
        SCOPED_TRACE(file);
        manifest_reading reading = read_manifest_file(file);
        EXPECT_FALSE(reading.read);
        EXPECT_NE(reading.error.find(file), std::string::npos) << reading.error;
    }
    // A small regular file in the same directory is read, so the refusals above come from the
    // files themselves.
    EXPECT_TRUE(read_manifest_file(dir.write_file("ok.json", "{}")).read);
}

} // namespace
