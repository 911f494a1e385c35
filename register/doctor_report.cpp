#include "doctor_report.hpp"

#include "utf8_validation.hpp"

#include <cJSON.h>
#include <cstdio>
#include <cstdlib>

namespace {

const char *status_word(check_status status)
{
    switch (status) {
    case check_status::pass:
        return "PASS";
    case check_status::warn:
        return "WARN";
    case check_status::fail:
        break;
    }
    return "FAIL";
}

constexpr unsigned char delete_character = 0x7f;
constexpr unsigned char c1_lead = 0xc2; // U+0080 to U+009F are C2 80 to C2 9F
constexpr unsigned char c1_first = 0x80;
constexpr unsigned char c1_end = 0xa0;

// The length of the UTF-8 sequence that lead starts, were it valid.
size_t sequence_length(unsigned char lead)
{
    constexpr unsigned char two_bytes = 0xe0;
    constexpr unsigned char three_bytes = 0xf0;
    return lead < c1_first ? 1 : lead < two_bytes ? 2 : lead < three_bytes ? 3 : 4;
}

// A message stays on its line and means nothing to a terminal: it quotes
// what others wrote (a host's error output, names and IDs from a browser's
// profiles). A control character becomes a blank; DEL, a C1 control (which
// some terminals obey) and a byte that is not UTF-8 (which would make the
// JSON document invalid) become '?'.
std::string one_line(const std::string &message)
{
    std::string line;
    for (size_t at = 0; at < message.size();) {
        const auto lead = static_cast<unsigned char>(message[at]);
        size_t length = sequence_length(lead);
        const int next = at + 1 < message.size() ? static_cast<unsigned char>(message[at + 1]) : 0;
        const bool c1 = lead == c1_lead && next >= c1_first && next < c1_end;
        if (lead < ' ') {
            line += ' ';
            length = 1;
        } else if (lead == delete_character || c1 || at + length > message.size() ||
                   !is_valid_utf8(message.data() + at, length)) {
            line += '?';
            length = c1 ? 2 : 1;
        } else {
            line.append(message, at, length);
        }
        at += length;
    }
    return line;
}

void add_string(cJSON *object, const char *key, const std::string &value)
{
    cJSON_AddItemToObject(object, key, cJSON_CreateString(value.c_str()));
}

void print_json(const std::vector<check_line> &lines, const int counts[3])
{
    cJSON *document = cJSON_CreateObject();
    cJSON *checks = cJSON_AddArrayToObject(document, "checks");
    for (const check_line &line : lines) {
        cJSON *item = cJSON_CreateObject();
        if (line.browser.empty())
            cJSON_AddNullToObject(item, "browser");
        else
            add_string(item, "browser", line.browser);
        add_string(item, "check", line.check);
        add_string(item, "status", status_word(line.status));
        add_string(item, "message", one_line(line.message));
        cJSON_AddItemToArray(checks, item);
    }
    cJSON *summary = cJSON_AddObjectToObject(document, "summary");
    for (check_status status : {check_status::pass, check_status::warn, check_status::fail})
        cJSON_AddNumberToObject(summary, status_word(status), counts[static_cast<int>(status)]);
    char *text = cJSON_Print(document);
    if (text)
        puts(text);
    else
        fputs("zuraze-host-register: out of memory for the JSON report\n", stderr);
    free(text);
    cJSON_Delete(document);
}

} // namespace

int print_report(const std::vector<check_line> &lines, bool json)
{
    int counts[3] = {0, 0, 0};
    for (const check_line &line : lines) {
        counts[static_cast<int>(line.status)]++;
        if (!json)
            printf("%s %s%s: %s\n", status_word(line.status),
                   line.browser.empty() ? "" : (line.browser + " ").c_str(), line.check.c_str(),
                   one_line(line.message).c_str());
    }
    if (json)
        print_json(lines, counts);
    else
        printf("summary: %d PASS, %d WARN, %d FAIL\n", counts[0], counts[1], counts[2]);
    return counts[static_cast<int>(check_status::fail)];
}
