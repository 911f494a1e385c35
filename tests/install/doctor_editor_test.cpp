/*
 * Checks the editor line of doctor's report, one parameterized test per case. Each case fills a
 * bin directory that is the whole PATH with scripts it writes, may add a desktop file and
 * variables, runs doctor with its options, and expects one exact line in the output with nothing
 * on standard error. The expected lines hold @B, @H and @P, which filled replaces with the setup's
 * bin directory, home and PATH. A last test checks that the JSON report's last check carries the
 * same message with a null browser, and that a warning leaves the exit status at 0 while a failure
 * makes it 1.
 */
#include "case_names.hpp"
#include "doctor_setup.hpp"

#include <cJSON.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// doctor with nothing on PATH but the stand-ins that a case puts there, and
// the environment it gives: no real editor, terminal or xdg-mime can answer.
struct editor_setup : doctor_setup {
    // Made inside the setup's programs directory; the constructor makes it the whole PATH, so only
    // programs written here can be found.
    std::string bin = programs.make_dir("bin");

    // env is assigned, so these two variables are where every case starts; XDG_DATA_DIRS names a
    // directory that is never made, so only desktop files under the home can be found.
    editor_setup()
    {
        // @P in an expected line is filled from this, so it shows the bin directory.
        path = bin;
        env = {"XDG_DATA_HOME=" + home.path() + "/data", "XDG_DATA_DIRS=" + home.path() + "/none"};
    }

    void stand_in(const std::string &name) const
    {
        // An executable script that does nothing, enough for doctor to find the name on PATH as a
        // program.
        programs.write_file("bin/" + name, "#!/bin/sh\n", 0755);
    }

    void link(const std::string &name, const std::string &target) const
    {
        // A failed ASSERT here returns only from this method, not from the test; the case then
        // goes on without the link.
        ASSERT_EQ(symlink(target.c_str(), (bin + "/" + name).c_str()), 0);
    }

    // An xdg-mime that names id as the default for text/plain ("" for none).
    void xdg_mime(const std::string &id) const
    {
        // The script answers only that exact query and exits 1 for any other; with an empty id it
        // exits 0 and prints nothing, a query that names no default.
        programs.write_file("bin/xdg-mime",
                            "#!/bin/sh\n[ \"$*\" = 'query default text/plain' ] || exit 1\n" +
                                (id.empty() ? std::string() : "echo " + id + "\n"),
                            0755);
    }

    void desktop_file(const std::string &id, const std::string &group) const
    {
        // Under the setup's XDG_DATA_HOME, the one applications directory the case can provide.
        home.make_dir("data/applications");
        // group holds the lines after Type, such as Exec= and Terminal=.
        home.write_file("data/applications/" + id, "[Desktop Entry]\nType=Application\n" + group);
    }
};

struct editor_case {
    // Turned into the test's name by case_name, so each must stay distinct once reduced to
    // letters, digits and '_'.
    const char *name;
    std::function<void(editor_setup &)> prepare;
    std::vector<std::string> env;  // more NAME=VALUE; @H is the home
    std::vector<std::string> args; // doctor's options
    // The editor line: @B is the stand-ins' directory, @H the home, @P PATH.
    std::string line;
};

// The edited file as the expected lines show it under /tmp when a case sets no TMPDIR; the X's
// stand as printed.
const std::string tmp_file = "/tmp/zuraze_XXXXXXXX.txt";
// Ends every line that fails with "Editor not found".
const std::string not_found_advice =
    ": install an editor, or name yours in the extension's options (the browser's PATH may not "
    "be your shell's)";
// The fallback editors in the order the expected lines list them; the first case expects gvim over
// gedit, as this order has it.
const std::string defaults = "gvim sublime gedit kate mousepad leafpad";

void stand_ins(editor_setup &s, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        s.stand_in(name);
}

const editor_case editor_cases[] = {
    {"the first default editor found",
     [](editor_setup &s) {
         // gedit is written first yet gvim is expected: the choice follows the fallback order, not
         // the order the scripts were made.
         stand_ins(s, {"gedit", "gvim"});
     },
     {},
     {},
     "PASS editor: a request that names no editor starts gvim, on this PATH: @B/gvim -f " +
         tmp_file},
    {"a desktop editor with a stay option",
     [](editor_setup &s) {
         // gvim is on PATH too, so the expected line shows the named editor taken over the
         // fallback.
         stand_ins(s, {"gnome-text-editor", "gvim"});
     },
     {},
     {"--editor", "gnome-text-editor"},
     "PASS editor: a request for the editor gnome-text-editor starts gnome-text-editor, on this "
     "PATH: @B/gnome-text-editor --standalone " +
         tmp_file +
         "; gnome-text-editor hands the file to a window already open, and the host adds "
         "--standalone to wait for it"},
    {"an editor known by the program behind its link",
     [](editor_setup &s) {
         s.stand_in("gedit");
         // The name my-editor is not known by itself, yet the expected line adds --wait, so the
         // editor is recognised through the link's target while its own name is kept.
         s.link("my-editor", s.bin + "/gedit");
     },
     {},
     {"--editor", "my-editor"},
     "PASS editor: a request for the editor my-editor starts my-editor, on this PATH: "
     "@B/my-editor --wait " +
         tmp_file +
         "; my-editor hands the file to a window already open, and the host adds --wait to wait "
         "for it"},
    {"pluma, with a TMPDIR of its own, all of it quoted",
     [](editor_setup &s) {
         s.stand_in("pluma");
         // A directory name with a space, so the expected line shows TMPDIR and the file quoted,
         // with pluma's own TMPDIR a directory made below it.
         s.home.make_dir("my tmp");
     },
     {"TMPDIR=@H/my tmp"},
     {"--editor", "pluma"},
     "PASS editor: a request for the editor pluma starts pluma, on this PATH: TMPDIR='@H/my "
     "tmp/zuraze_tmpdir_XXXXXX' @B/pluma '@H/my tmp/zuraze_XXXXXXXX.txt'; pluma hands the file "
     "to a window already open that it finds through its TMPDIR, so the host gives it a TMPDIR "
     "of its own, which it removes afterwards"},
    {"a terminal editor in the terminal that TERMINAL names",
     [](editor_setup &s) {
         // gnome-terminal is on PATH too, so the expected xterm shows TERMINAL taking precedence.
         stand_ins(s, {"nano", "gnome-terminal", "xterm"});
     },
     {"DISPLAY=:9", "TERMINAL=xterm"},
     {"--editor", "nano"},
     "PASS editor: a request for the editor nano starts nano, on this PATH: @B/xterm -e @B/nano " +
         tmp_file +
         "; nano runs in a terminal, so the host starts it in xterm, in the form that waits until "
         "it exits"},
    {"vim in the first terminal of the list",
     [](editor_setup &s) {
         // xterm is written first yet gnome-terminal is expected, so the terminal follows the
         // list's order; WAYLAND_DISPLAY alone counts as a graphical session.
         stand_ins(s, {"vim", "xterm", "gnome-terminal"});
     },
     {"WAYLAND_DISPLAY=wayland-0"},
     {"--editor", "vim"},
     "PASS editor: a request for the editor vim starts vim, on this PATH: @B/gnome-terminal "
     "--wait -- @B/vim -f " +
         tmp_file +
         "; vim runs in a terminal, so the host starts it in gnome-terminal, in the form that "
         "waits until it exits"},
    {"a terminal editor outside a graphical session",
     [](editor_setup &s) {
         // Neither DISPLAY nor WAYLAND_DISPLAY is set, so even with xterm present and named the
         // line is a warning and the command has no terminal.
         stand_ins(s, {"nano", "xterm"});
     },
     {"TERMINAL=xterm"},
     {"--editor", "nano"},
     "WARN editor: a request for the editor nano starts nano, on this PATH: @B/nano " + tmp_file +
         "; nano runs in a terminal, but doctor runs outside a graphical session (DISPLAY and "
         "WAYLAND_DISPLAY are unset; run it in your desktop's session, as the browser runs), so "
         "the host would start it without one, where it shows nothing and never ends: name the "
         "terminal program to use with TERMINAL (see zuraze-host(1))"},
    {"a terminal editor and no terminal",
     [](editor_setup &s) { stand_ins(s, {"nano"}); },
     {"DISPLAY=:9", "TERMINAL=konsole"},
     {"--editor", "nano"},
     "WARN editor: a request for the editor nano starts nano, on this PATH: @B/nano " + tmp_file +
         "; nano runs in a terminal, but no terminal program is on PATH (TERMINAL names konsole, "
         "which is not found), so the host would start it without one, where it shows nothing "
         "and never ends: name the terminal program to use with TERMINAL (see zuraze-host(1))"},
    {"kgx, the only terminal",
     [](editor_setup &s) {
         // kgx is found without TERMINAL; its line is a warning even though the editor is started
         // in a terminal.
         stand_ins(s, {"nano", "kgx"});
     },
     {"DISPLAY=:9"},
     {"--editor", "nano"},
     "WARN editor: a request for the editor nano starts nano, on this PATH: @B/kgx -- @B/nano " +
         tmp_file +
         "; nano runs in a terminal, so the host starts it in kgx, in the form that waits until "
         "it exits; but kgx waits only while none of its other windows is open: with one open, "
         "the edit ends at once; close them, or name another terminal with TERMINAL (see "
         "zuraze-host(1))"},
    {"an editor whose --wait the user adds",
     [](editor_setup &s) {
         // gvim is present, so the warning comes from subl returning at once, not from a missing
         // editor.
         stand_ins(s, {"subl", "gvim"});
     },
     {},
     {"--editor", "subl"},
     "WARN editor: a request for the editor subl starts subl, on this PATH: @B/subl " + tmp_file +
         "; subl hands the file to a window already open and returns at once, which ends the "
         "edit: add --wait to the editor's arguments in the extension's options"},
    {"the desktop's default editor",
     [](editor_setup &s) {
         stand_ins(s, {"featherpad"});
         s.xdg_mime("my-editor.desktop");
         // The expected line drops %F from Exec and puts the file after --standalone, which is
         // added for featherpad.
         s.desktop_file("my-editor.desktop", "Exec=featherpad %F\n");
     },
     {},
     {},
     "PASS editor: a request that names no editor starts featherpad, the desktop's default text "
     "editor, on this PATH: @B/featherpad --standalone " +
         tmp_file +
         "; featherpad hands the file to a window already open, and the host adds --standalone "
         "to wait for it"},
    {"the desktop's default editor, in a terminal",
     [](editor_setup &s) {
         stand_ins(s, {"nano", "xterm"});
         s.xdg_mime("my-editor.desktop");
         // Terminal=true in the desktop file sends nano into xterm, found without TERMINAL since
         // DISPLAY is set.
         s.desktop_file("my-editor.desktop", "Exec=nano %F\nTerminal=true\n");
     },
     {"DISPLAY=:9"},
     {},
     "PASS editor: a request that names no editor starts nano, the desktop's default text "
     "editor, on this PATH: @B/xterm -e @B/nano " +
         tmp_file +
         "; nano runs in a terminal, so the host starts it in xterm, in the form that waits until "
         "it exits"},
    {"VISUAL, with arguments",
     [](editor_setup &s) {
         // VISUAL's arguments are kept before the -f added for vim, and VISUAL wins over
         // EDITOR=nano.
         stand_ins(s, {"vim", "xterm"});
     },
     {"DISPLAY=:9", "VISUAL=vim -u NONE", "EDITOR=nano"},
     {},
     "PASS editor: a request that names no editor starts vim, which VISUAL names, on this PATH: "
     "@B/xterm -e @B/vim -u NONE -f " +
         tmp_file +
         "; vim runs in a terminal, so the host starts it in xterm, in the form that waits until "
         "it exits"},
    {"EDITOR, VISUAL naming no program that is found",
     [](editor_setup &s) { stand_ins(s, {"geany"}); },
     {"VISUAL=vi", "EDITOR=geany"},
     {},
     "PASS editor: a request that names no editor starts geany, which EDITOR names, on this PATH: "
     "@B/geany -i " +
         tmp_file +
         "; geany hands the file to a window already open, and the host adds -i to "
         "wait for it"},
    {"an editor named that is not found",
     [](editor_setup &s) { stand_ins(s, {"gvim"}); },
     {},
     {"--editor", "nothere"},
     "WARN editor: a request for the editor nothere starts gvim, on this PATH: @B/gvim -f " +
         tmp_file +
         "; nothere is not on PATH, so the host starts the editor it starts for a request that "
         "names none"},
    {"no editor at all",
     [](editor_setup &s) { s.xdg_mime(""); },
     {"VISUAL=vi"},
     {},
     "FAIL editor: a request that names no editor fails with \"Editor not found\": none of " +
         defaults +
         " is on PATH (@P); VISUAL names vi, which is not found; EDITOR is not set; xdg-mime "
         "names no default text editor" +
         not_found_advice},
    {"the desktop's default editor missing",
     [](editor_setup &s) { s.xdg_mime("gone.desktop"); },
     {},
     {},
     "FAIL editor: a request that names no editor fails with \"Editor not found\": none of " +
         defaults +
         " is on PATH (@P); VISUAL is not set; EDITOR is not set; xdg-mime names gone.desktop as "
         "the desktop's default text editor, which is in no applications directory of "
         "XDG_DATA_HOME or XDG_DATA_DIRS" +
         not_found_advice},
    {"the desktop's default editor without its program",
     [](editor_setup &s) {
         s.xdg_mime("my-editor.desktop");
         // With EDITOR set to a single space, the line reports that EDITOR names no program;
         // featherpad is not on PATH, so the desktop file cannot be used.
         s.desktop_file("my-editor.desktop", "Exec=featherpad %F\n");
     },
     {"EDITOR= "},
     {"--editor", "nothere"},
     "FAIL editor: a request for the editor nothere fails with \"Editor not found\": neither "
     "nothere nor any of " +
         defaults +
         " is on PATH (@P); VISUAL is not set; EDITOR names no program; xdg-mime names "
         "my-editor.desktop as the desktop's default text editor, but "
         "@H/data/applications/my-editor.desktop cannot be used or its program is not on PATH" +
         not_found_advice},
    {"no xdg-mime",
     [](editor_setup &) {},
     {},
     {},
     "FAIL editor: a request that names no editor fails with \"Editor not found\": none of " +
         defaults +
         " is on PATH (@P); VISUAL is not set; EDITOR is not set; xdg-mime, which names the "
         "desktop's default text editor, is not on PATH" +
         not_found_advice},
    {"an editor that is no program",
     [](editor_setup &s) { s.programs.write_file("bin/plain", "not a program\n", 0644); },
     {},
     {"--editor", "plain"},
     "FAIL editor: a request for the editor plain fails: @B/plain is not a program that can be "
     "run, so the host cannot start it (\"Failed to spawn editor process\")"},
};

// Used on the case's variables, such as TMPDIR=@H/my tmp, as well as on the expected line.
std::string filled(std::string text, const editor_setup &s)
{
    text = replace_all(text, "@B", s.bin);
    text = replace_all(text, "@P", s.path);
    return replace_all(text, "@H", s.home.path());
}

// Each row of editor_cases becomes one test, named by case_name.
class EditorLine : public testing::TestWithParam<editor_case> {};

TEST_P(EditorLine, ShowsWhatTheHostRuns)
{
    const editor_case &c = GetParam();
    editor_setup s;
    // prepare runs before the case's variables are added and before doctor starts, so the scripts
    // and files it writes are in place.
    c.prepare(s);
    for (const std::string &variable : c.env)
        s.env.push_back(filled(variable, s));
    std::vector<std::string> args = c.args;
    // The case's options stay before the command word, so --editor is given as in
    // zuraze-host-register --editor nano doctor.
    args.emplace_back("doctor");
    command_result run = s.run(args);
    const std::string line = filled(c.line, s);
    EXPECT_TRUE(has_line(run.out, line)) << "expected: " << line << "\nin:\n" << run.out;
    // Nothing on standard error, whether the line is PASS, WARN or FAIL.
    EXPECT_EQ(run.err, "");
}

// The name function gives each instance its case's name instead of an index.
INSTANTIATE_TEST_SUITE_P(DoctorEditor, EditorLine, testing::ValuesIn(editor_cases),
                         [](const testing::TestParamInfo<editor_case> &param) {
                             return case_name(param.param.name);
                         });

// The editor line names no browser and decides the status as any other.
TEST(DoctorEditor, GivesTheSameLineInJsonAndTheStatusFollowsIt)
{
    editor_setup s;
    s.stand_in("subl");
    s.home.make_dir(".mozilla");
    // install runs first, with a .mozilla directory in the home, so the doctor runs below exit 0
    // with subl's warning.
    ASSERT_EQ(s.run({"install"}).status, 0);
    command_result text = s.run({"doctor", "--editor", "subl"});
    EXPECT_EQ(text.status, 0) << text.out;
    // --editor before --json here, the same check reached with the options in another order.
    command_result json = s.run({"--editor", "subl", "--json", "doctor"});
    EXPECT_EQ(json.status, 0) << json.out;
    cJSON *document = cJSON_Parse(json.out.c_str());
    const cJSON *checks = cJSON_GetObjectItemCaseSensitive(document, "checks");
    // The editor check is the last entry of checks.
    const cJSON *editor = cJSON_GetArrayItem(checks, cJSON_GetArraySize(checks) - 1);
    ASSERT_NE(editor, nullptr) << json.out;
    // cJSON_IsNull is false for a missing item, so browser must be present and null.
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItemCaseSensitive(editor, "browser")));
    // The JSON message has no status word, so "WARN editor: " is put before it to match the text
    // line.
    const std::string line =
        std::string("WARN editor: ") +
        cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(editor, "message"));
    EXPECT_TRUE(has_line(text.out, line)) << line << "\nin:\n" << text.out;
    cJSON_Delete(document);

    // Neither nothere nor any fallback editor is on PATH and there is no xdg-mime, so the line is
    // a FAIL and doctor exits 1.
    command_result fails = s.run({"doctor", "--editor", "nothere"});
    EXPECT_EQ(fails.status, 1) << fails.out;
}

} // namespace
