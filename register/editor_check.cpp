/*
 * Gives doctor's editor check. It builds a request as the host receives one, naming "editor" only
 * when the option is set. Through the host's own lookup it then finds the editor and plans its
 * command line, and turns the outcome into one check_line. The check fails when no editor is
 * found, the found path cannot be run, or the command line cannot be built. It warns on a fallback
 * editor and on terminal or waiting trouble. The request, choice and command line are freed before
 * returning.
 */
#include "editor_check.hpp"

#include "editor_command_line.hpp"
#include "editor_lookup.hpp"
#include "editors_tried.hpp"
#include "flatpak_wrapper.hpp"
#include "real_program.hpp"
#include "stay_options.hpp"
#include "terminal_launch.hpp"

#include <cJSON.h>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The directory of the host's temporary file: TMPDIR, else /tmp.
std::string temporary_dir()
{
    // A TMPDIR that is set but empty counts as unset.
    const char *dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// A word as it must be typed in a shell: as it is when it holds nothing that
// the shell reads, else quoted.
std::string shown_word(const std::string &word)
{
    // Any other byte, such as a blank, a quote or '$', gets the word quoted; an empty word is
    // quoted too, since the shell would drop it.
    constexpr const char plain[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789_-./:=@%+,";
    return !word.empty() && word.find_first_not_of(plain) == std::string::npos ? word
                                                                               : shell_quote(word);
}

// The command line of the plan, as exact as a shell line: pluma's TMPDIR of
// its own in front, and the file where the host puts it, named as the host
// names it (random letters in place of the X's).
std::string command_line_of(const editor_argv &argv)
{
    std::string line;
    // The prefix shows the private TMPDIR that the host creates under the temporary directory,
    // with its random part as X's.
    if (argv.private_tmpdir)
        line = "TMPDIR=" + shown_word(temporary_dir() + "/zuraze_tmpdir_XXXXXX") + " ";
    // i + 1 < count leaves out the last slot. A null slot shows as an empty word, and file_slot
    // shows the host's file name: with count 3 and file_slot 1 the line is slot 0, then the file.
    for (size_t i = 0; i + 1 < argv.count; i++) {
        const char *slot = argv.slots[i];
        std::string word =
            i == argv.file_slot ? temporary_dir() + "/zuraze_XXXXXXXX.txt" : (slot ? slot : "");
        line += (i ? " " : "") + shown_word(word);
    }
    return line;
}

// Any other source, such as an editor the request names, adds nothing to the message.
const char *origin_of(editor_source from)
{
    switch (from) {
    case editor_source::visual:
        return ", which VISUAL names";
    case editor_source::editor_variable:
        return ", which EDITOR names";
    case editor_source::desktop_default:
        return ", the desktop's default text editor";
    default:
        break;
    }
    return "";
}

// access(X_OK) also succeeds on a searchable directory, so stat must confirm a regular file.
bool is_runnable(const char *path)
{
    struct stat info {};
    return access(path, X_OK) == 0 && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Why a terminal editor gets no terminal, and how to give it one.
std::string terminal_missing_note(const std::string &name)
{
    std::string why;
    // Outside a graphical session the reason is the session, whatever terminals are on PATH.
    if (!graphical_session()) {
        why = "doctor runs outside a graphical session (DISPLAY and WAYLAND_DISPLAY are unset; run "
              "it in your desktop's session, as the browser runs)";
    } else {
        why = "no terminal program is on PATH";
        const char *terminal = getenv("TERMINAL");
        if (terminal && *terminal)
            why += std::string(" (TERMINAL names ") + terminal + ", which is not found)";
    }
    return "; " + name + " runs in a terminal, but " + why +
           ", so the host would start it without one, where it shows nothing and never ends: name "
           "the terminal program to use with TERMINAL (see zuraze-host(1))";
}

// What the plan means for the edit: each note, and whether one is a warning.
std::string plan_notes(const editor_choice &choice, const editor_argv &argv, check_status *status)
{
    // Each note starts with "; " and is appended in a fixed order; status is only ever raised to
    // warn.
    const std::string name = file_name_of(choice.path);
    std::string notes;
    if (const char *option = stay_option(choice.path))
        notes += "; " + name + " hands the file to a window already open, and the host adds " +
                 option + " to wait for it";
    if (argv.private_tmpdir)
        notes += "; " + name +
                 " hands the file to a window already open that it finds through its TMPDIR, so "
                 "the host gives it a TMPDIR of its own, which it removes afterwards";
    // An editor slot past 0 means slot 0 holds the terminal program that wraps the editor.
    if (argv.editor_slot > 0) {
        const std::string terminal = file_name_of(argv.slots[0]);
        notes += "; " + name + " runs in a terminal, so the host starts it in " + terminal +
                 ", in the form that waits until it exits";
        if (argv.terminal_waits_only_alone) {
            *status = check_status::warn;
            notes += "; but " + terminal +
                     " waits only while none of its other windows is open: with one open, the "
                     "edit ends at once; close them, or name another terminal with TERMINAL (see "
                     "zuraze-host(1))";
        }
    }
    if (argv.terminal_missing) {
        *status = check_status::warn;
        notes += terminal_missing_note(name);
    }
    if (argv.user_adds_wait) {
        *status = check_status::warn;
        notes += "; " + name +
                 " hands the file to a window already open and returns at once, which ends the "
                 "edit: add --wait to the editor's arguments in the extension's options";
    }
    return notes;
}

check_line judged(const register_options &options, const editor_choice &choice,
                  const editor_argv &argv)
{
    const std::string subject = options.editor.empty()
                                    ? "a request that names no editor"
                                    : "a request for the editor " + shown_word(options.editor);
    // The host takes a name it finds on PATH, or an absolute one, as it
    // is: what cannot be run fails only as it starts.
    if (!is_runnable(choice.path))
        return {check_status::fail, "", "editor",
                subject + " fails: " + choice.path +
                    " is not a program that can be run, so the host cannot start it (\"Failed to "
                    "spawn editor process\")"};
    check_status status = check_status::pass;
    std::string message = subject + " starts " + file_name_of(choice.path) +
                          origin_of(choice.from) + ", on this PATH: " + command_line_of(argv);
    // An editor was named but the choice came from elsewhere, so the host falls back and this is a
    // warning.
    if (!options.editor.empty() && choice.from != editor_source::request) {
        status = check_status::warn;
        message += "; " + options.editor +
                   " is not on PATH, so the host starts the editor it starts for a request that "
                   "names none";
    }
    message += plan_notes(choice, argv, &status);
    return {status, "", "editor", message};
}

} // namespace

check_line check_editor(const register_options &options)
{
    // The request mirrors what an extension sends; with no editor option it takes the same path as
    // a request naming none.
    cJSON *request = cJSON_CreateObject();
    if (!options.editor.empty())
        cJSON_AddStringToObject(request, "editor", options.editor.c_str());
    editor_choice choice = find_editor(request);
    check_line line;
    // A null path means find_editor found nothing.
    if (!choice.path) {
        line = {check_status::fail, "", "editor",
                (options.editor.empty()
                     ? "a request that names no editor"
                     : "a request for the editor " + shown_word(options.editor)) +
                    " fails with \"Editor not found\": " + editors_tried(options.editor) +
                    ": install an editor, or name yours in the extension's options (the "
                    "browser's PATH may not be your shell's)"};
    } else {
        editor_argv argv = plan_editor_argv(request, &choice);
        // Null slots are taken as the plan's allocation failing.
        line = argv.slots ? judged(options, choice, argv)
                          : check_line{check_status::fail, "", "editor",
                                       "out of memory for the editor's command line"};
        // The plan is freed on both branches, after judged has copied what it needs into the line.
        free_editor_argv(&argv);
    }
    free_editor_choice(&choice);
    cJSON_Delete(request);
    return line;
}
