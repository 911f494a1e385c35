/*
 * Checks that print_report writes every message as one line of text, whatever bytes the message
 * holds, both in the plain report and in its JSON form. It also checks that the plain report ends
 * in a summary of counts and that print_report returns the number of failures.
 */
#include "doctor_report.hpp"

#include "std_streams.hpp"

#include <cJSON.h>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Messages quote what others wrote: a host's error output, names and IDs
// from a browser's profiles. Each is printed on one line that a terminal
// shows as text, and as valid UTF-8 in the JSON document.
struct message_case {
    const char *name;
    std::string message;
    std::string printed;
};

// Traced from the cases: line breaks, tabs, ESC and BEL become spaces, and DEL and C1 controls
// become "?". Each byte of an invalid, surrogate, overlong or cut sequence becomes one "?". Valid
// UTF-8, including the no-break space, is kept.
const message_case message_cases[] = {
    {"plain text and UTF-8", "the profile \"Ünïcödé ✓\"", "the profile \"Ünïcödé ✓\""},
    {"line breaks and tabs", "one\ntwo\r\tthree", "one two  three"},
    {"an escape sequence", "\x1b[2J\x1b]0;title\x07name", " [2J ]0;title name"},
    {"DEL",
     "a\x7f"
     "b",
     "a?b"},
    {"C1 controls",
     "a\xc2\x9b"
     "31mb\xc2\x85"
     "c\xc2\xa0"
     "d",
     "a?31mb?c\xc2\xa0"
     "d"},
    {"bytes that are not UTF-8",
     "a\xff"
     "b\xc3"
     "c\xe2\x9c",
     "a?b?c??"},
    {"a surrogate and an overlong form",
     "\xed\xa0\x80"
     "x\xc0\xaf",
     "???x??"},
    {"a cut sequence at the end", "ok\xf0\x9f\x98", "ok???"},
};

TEST(DoctorReport, PrintsEachMessageAsOneLineOfText)
{
    for (const message_case &c : message_cases) {
        SCOPED_TRACE(c.name);
        std::vector<check_line> lines = {
            {check_status::warn, "firefox", "extension", c.message},
            {check_status::fail, "", "editor", "x"},
        };
        captured_output out(1);
        int failures = print_report(lines, false);
        // Flushes stdio's buffer so the report reaches descriptor 1 before take reads it.
        fflush(stdout);
        EXPECT_EQ(out.take(), "WARN firefox extension: " + c.printed +
                                  "\nFAIL editor: x\nsummary: 0 PASS, 1 WARN, 1 FAIL\n");
        // Only the FAIL line counts, so one WARN and one FAIL give 1.
        EXPECT_EQ(failures, 1);

        captured_output json(1);
        print_report(lines, true);
        fflush(stdout);
        std::string document_text = json.take();
        cJSON *document = cJSON_Parse(document_text.c_str());
        ASSERT_NE(document, nullptr) << document_text;
        const cJSON *first = cJSON_GetArrayItem(cJSON_GetObjectItem(document, "checks"), 0);
        EXPECT_EQ(cJSON_GetStringValue(cJSON_GetObjectItem(first, "message")), c.printed);
        // The second line's empty browser comes out as JSON null, not as an empty string.
        EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItem(
            cJSON_GetArrayItem(cJSON_GetObjectItem(document, "checks"), 1), "browser")));
        cJSON_Delete(document);
    }
}

} // namespace
