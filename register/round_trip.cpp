/*
 * Builds doctor's round trip and judges it. prepare_round_trip gives a child_run whose arguments,
 * working directory and single framed request copy how a browser starts the host. The request
 * names this program as the editor and asks it to save saved_text. After the run, judge_round_trip
 * splits the host's output into frames and accepts any number of original_text responses followed
 * by saved_text ones. It then adds one PASS or FAIL line to the doctor, quoting the host's
 * standard error.
 */
#include "round_trip.hpp"

#include "file_access.hpp"
#include "frame_io.hpp"
#include "stand_in_editor.hpp"

#include <cJSON.h>
#include <cstdio>
#include <cstdlib>

namespace {

// The two texts differ so that each response can be told apart. saved_text holds a tab, quotes, a
// backslash, non-ASCII bytes and a newline, so a byte-for-byte match shows that these came through
// the JSON in both directions.
const std::string original_text = "zuraze-host-register doctor: the text \"before\" the save";
const std::string saved_text = "saved\t\"by\" the stand-in\\editor, \xc3\xbc\n.";
// How much of an unexpected response, and of the host's standard error, a
// line shows.
constexpr size_t shown_bytes = 60;
constexpr size_t shown_error = 400;
// Bytes outside 32..126 are shown as \xNN escapes.
constexpr unsigned char first_printable = 32;
constexpr unsigned char last_printable = 126;

// If cJSON_PrintUnformatted fails, this gives "", which prepare_round_trip frames all the same.
std::string request_document(const std::string &self)
{
    cJSON *request = cJSON_CreateObject();
    cJSON_AddStringToObject(request, "text", original_text.c_str());
    cJSON_AddStringToObject(request, "editor", self.c_str());
    cJSON *args = cJSON_AddArrayToObject(request, "args");
    for (const std::string &arg : stand_in_editor_args(saved_text))
        cJSON_AddItemToArray(args, cJSON_CreateString(arg.c_str()));
    cJSON_AddStringToObject(request, "ext", "txt");
    char *text = cJSON_PrintUnformatted(request);
    std::string document = text ? text : "";
    free(text);
    cJSON_Delete(request);
    return document;
}

// The response's "text", or false for anything else.
bool response_text(const std::string &body, std::string *text)
{
    // Text that is not JSON parses to null, and the cJSON getters then give null too. So a
    // non-object, a missing "text" and a non-string "text" all end as false.
    cJSON *document = cJSON_ParseWithLength(body.data(), body.size());
    const char *value = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(document, "text"));
    // Copied before cJSON_Delete, since value points into document.
    if (value)
        *text = value;
    cJSON_Delete(document);
    return value != nullptr;
}

// For example, "ok\n" shows as "ok\x0a". A 61-byte body shows its first 60 bytes and then "...".
std::string shown(const std::string &body)
{
    std::string out;
    for (size_t i = 0; i < body.size() && i < shown_bytes; i++) {
        auto byte = static_cast<unsigned char>(body[i]);
        char escaped[sizeof "\\xff"];
        snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += byte >= first_printable && byte <= last_printable ? std::string(1, body[i])
                                                                 : std::string(escaped);
    }
    return out + (body.size() > shown_bytes ? "..." : "");
}

// What is wrong with the responses, or "" with *responses set to their count.
std::string responses_problem(const std::string &out, size_t *responses)
{
    frame_split split = split_frames(out);
    bool saved = false;
    size_t number = 0;
    for (const std::string &body : split.bodies) {
        number++;
        std::string text;
        bool is_text = response_text(body, &text);
        // Once a saved_text response has come, only more saved_text passes. For example, original
        // then saved then saved counts 3, while saved then original fails at "response 2".
        if (is_text && text == saved_text)
            saved = true;
        else if (!is_text || text != original_text || saved)
            return "response " + std::to_string(number) + " is not the saved text: " + shown(body);
    }
    // A cut frame follows the last whole one, so it is numbered number + 1.
    if (split.cut_in_length)
        return "response " + std::to_string(number + 1) + " is cut short in its length";
    if (split.cut)
        return "response " + std::to_string(number + 1) + " announces " +
               std::to_string(split.announced) + " bytes but " + std::to_string(split.came) +
               " came";
    // Reached only when no frame came whole or cut, that is, when the output is empty.
    if (number == 0)
        return "no response came";
    if (!saved)
        return "the last response is the text from before the save";
    *responses = number;
    return "";
}

// "; its standard error: LINE | LINE ...", or "".
std::string standard_error(const std::string &err)
{
    std::string said = err;
    if (!said.empty() && said.back() == '\n')
        said.pop_back();
    // Each newline becomes " | ", and at += 3 resumes the search after that separator. For
    // example, "a\nb\n" gives "a | b".
    for (size_t at = 0; (at = said.find('\n', at)) != std::string::npos; at += 3)
        said.replace(at, 1, " | ");
    // Cut after the replacement, so the 400 bytes count the separators.
    said = said.substr(0, shown_error);
    return said.empty() ? "" : "; its standard error: " + said;
}

// For example, {"A"} gives "A starts" and {"A", "B", "C"} gives "A, B and C start".
std::string started_as(const std::vector<std::string> &browsers)
{
    std::string names;
    for (size_t i = 0; i < browsers.size(); i++)
        names += (i == 0 ? "" : i + 1 == browsers.size() ? " and " : ", ") + browsers[i];
    return names + (browsers.size() == 1 ? " starts" : " start");
}

} // namespace

child_run prepare_round_trip(const browser_doctor &doctor, const register_options &options,
                             const std::string &self)
{
    child_run run;
    run.argv = {doctor.host_path};
    // Only the first ID of each family's list is passed.
    if (doctor.at.row->family == browser_family::firefox)
        run.argv.insert(run.argv.end(), {doctor.at.manifest, options.firefox_ids[0]});
    else
        run.argv.push_back("chrome-extension://" + options.chromium_ids[0] + "/");
    // The browsers start the host in its own directory; a Flatpak's wrapper
    // in the wrapper's.
    run.dir = directory_of(doctor.manifest.path.value);
    // Falls back to the host's own directory when the manifest's named directory does not exist.
    if (!is_directory(run.dir))
        run.dir = directory_of(doctor.host_path);
    // Standard input carries exactly one frame.
    run.has_input = true;
    run.input = encode_frame(request_document(self));
    return run;
}

void judge_round_trip(browser_doctor *doctor, const child_run &run,
                      const std::vector<std::string> &browsers)
{
    const std::string how = doctor->host_path + ", started as " + started_as(browsers) + " it,";
    const std::string said = standard_error(run.err);
    const std::string status = std::to_string(run.status);
    size_t responses = 0;
    // Computed in every case, but read only when the host started and did not time out. A response
    // problem is reported before a non-zero status.
    std::string problem = responses_problem(run.out, &responses);
    if (!run.started)
        add_line(doctor, check_status::fail, "round trip", how + " could not be started");
    else if (run.timed_out)
        add_line(doctor, check_status::fail, "round trip",
                 how + " did not finish within " + std::to_string(round_trip_seconds) +
                     " seconds and was stopped" + said);
    else if (!problem.empty())
        add_line(doctor, check_status::fail, "round trip",
                 how + " exited with status " + status + ": " + problem + said);
    else if (run.status != 0)
        add_line(doctor, check_status::fail, "round trip",
                 how + " sent the saved text back but exited with status " + status + said);
    else
        add_line(doctor, check_status::pass, "round trip",
                 how + " sent the saved text back byte for byte (" + std::to_string(responses) +
                     (responses == 1 ? " response" : " responses") + ") and exited 0");
}
