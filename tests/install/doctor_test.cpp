/*
 * Checks the doctor command of the registration program end to end. A table of broken setups, each
 * prepared on a fresh doctor_setup, must each produce one expected report line, one exit status
 * and an empty standard error. Two more tests check that a full install passes every check in text
 * and in JSON, and that rerunning install repairs a manifest left by an older install. Expected
 * lines use @H, @F, @P and @E, which the parameterized test expands for each run.
 */
#include "case_names.hpp"
#include "doctor_setup.hpp"

#include <cJSON.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace {

// One row of the table. prepare changes a fresh fixture, args go to the program, and line must
// then appear, after expansion, as one whole line of standard output.
struct broken_case {
    const char *name;
    std::function<void(doctor_setup &)> prepare;
    std::vector<std::string> args;
    // @H is the home directory, @F the chromium manifest, @P the PATH.
    std::string line;
    // Expected exit status: 1 for the rows whose line is a FAIL, 0 for those whose line is a PASS
    // or a WARN.
    int status;
};

// Remedy shared by most chromium rows; rows whose remedy needs --force, an ID or another browser
// spell out their own ending.
const std::string fix = "; run: zuraze-host-register install chromium";

// Each row's name also becomes its test name at instantiation, and googletest rejects two
// parameters with the same name, so names must stay distinct after case_name converts them.
const broken_case broken_cases[] = {
    {"no manifest",
     [](doctor_setup &s) { s.home.make_dir(".config/chromium"); },
     {"doctor"},
     "FAIL chromium manifest: no manifest at @F, where chromium looks" + fix,
     1},
    {"the host moved since an older install",
     [](doctor_setup &s) {
         s.home.make_dir("old");
         s.home.make_dir("old");
         s.home.write_file("old/zuraze-host", read_file(host), 0755);
         s.home.make_dir(".config/chromium");
         // Registers a copy of the host under old/, then deletes that copy, so the manifest names
         // a path that no longer exists.
         ASSERT_EQ(s.run({"--host", s.home.path() + "/old/zuraze-host", "install"}).status, 0);
         ASSERT_EQ(remove((s.home.path() + "/old/zuraze-host").c_str()), 0);
     },
     {"doctor"},
     "FAIL chromium host: @H/old/zuraze-host does not exist: it was moved or removed since it "
     "was registered" +
         fix,
     1},
    {"a host that is not executable",
     [](doctor_setup &s) {
         // Mode 0644: the script answers -h as the host does, so the missing execute bit is the
         // only problem doctor can report.
         s.home.write_file("plain", help_script, 0644);
         // The manifest comes from the program's own manifest command, so only the host path
         // differs from a normal install.
         s.write_chromium(s.manifest("chromium", s.home.path() + "/plain"));
     },
     {"doctor", "chromium"},
     "FAIL chromium host: @H/plain is not executable" + fix,
     1},
    {"a relative path",
     [](doctor_setup &s) { s.write_chromium_changed(host, "zuraze-host"); },
     {"doctor"},
     "FAIL chromium manifest: \"path\" in @F is \"zuraze-host\", which is not absolute" + fix,
     1},
    {"a name other than the file's",
     [](doctor_setup &s) {
         // The file keeps the zuraze_host name, so the name inside no longer matches the file
         // name.
         s.write_chromium_changed("\"name\": \"zuraze_host\"", "\"name\": \"other_host\"");
     },
     {"doctor"},
     "FAIL chromium manifest: @F holds the name \"other_host\", but the browser opens it as "
     "\"zuraze_host\": the file name must be the name plus .json" +
         fix,
     1},
    // Before the build's own origins, whichever they are.
    {"one bad origin beside good ones",
     [](doctor_setup &s) {
         // The inserted ID ends in q, outside a to p. Putting it at the front of the list places
         // it before the build's own origins.
         s.write_chromium_changed("\"allowed_origins\": [",
                                  "\"allowed_origins\": [\"chrome-extension://"
                                  "abcdefghijklmnopabcdefghijklmnoq\", ");
     },
     {"doctor"},
     "FAIL chromium allow-list: \"allowed_origins\" in @F holds "
     "\"chrome-extension://abcdefghijklmnopabcdefghijklmnoq\", which is not chrome-extension:// "
     "followed by 32 letters from a to p and a slash; one such entry makes the browser reject "
     "the whole manifest" +
         fix,
     1},
    {"the Firefox family's key, in a manifest of another",
     [](doctor_setup &s) {
         // Written whole rather than edited, so the manifest has allowed_extensions and no
         // allowed_origins; that remedy needs --force.
         s.write_chromium("{\"name\": \"zuraze_host\", \"path\": \"" + host +
                          "\", \"type\": \"stdio\", \"allowed_extensions\": "
                          "[\"zuraze@zuraze.example\"]}");
     },
     {"doctor"},
     "FAIL chromium allow-list: @F has \"allowed_extensions\", the Firefox family's key, where "
     "chromium reads \"allowed_origins\"; run: zuraze-host-register --force install chromium",
     1},
    {"invalid JSON",
     [](doctor_setup &s) {
         // A doubled comma after the type field makes the JSON invalid; the expected message
         // quotes the text near the place where parsing stopped.
         s.write_chromium_changed("\"type\": \"stdio\",", "\"type\": \"stdio\",,");
     },
     {"doctor"},
     "FAIL chromium manifest: @F is not valid JSON (invalid JSON near \"   \"allowed_origins\": [  "
     "   \"chrome-exte\")" +
         fix,
     1},
    {"text after the manifest",
     [](doctor_setup &s) { s.write_chromium(s.manifest("chromium", host) + "{}\n"); },
     {"doctor"},
     "FAIL chromium manifest: @F is not valid JSON (invalid JSON near \"{} \")" + fix,
     1},
    // Read without waiting for a writer, and never whole when too big.
    {"a FIFO in the manifest's place",
     [](doctor_setup &s) {
         s.home.make_dir(".config/chromium/NativeMessagingHosts");
         // The pipe sits at the exact path chromium_file gives, and no process ever writes to it,
         // so the manifest check meets a file that is not regular.
         ASSERT_EQ(mkfifo(s.chromium_file().c_str(), 0644), 0);
     },
     {"doctor"},
     "FAIL chromium manifest: @F is not a regular file; run: zuraze-host-register --force "
     "install chromium",
     1},
    {"a manifest too big to be one",
     [](doctor_setup &s) { s.write_chromium(std::string(2 * 1024 * 1024, ' ')); },
     {"doctor"},
     "FAIL chromium manifest: @F is larger than 1048576 bytes; run: zuraze-host-register --force "
     "install chromium",
     1},
    {"an extension that the manifest does not allow",
     [](doctor_setup &s) {
         s.home.make_dir(".config/chromium");
         // Installs with the build's own IDs; doctor is then asked about another chromium ID,
         // which the allow-list lacks, and the remedy quotes that ID.
         ASSERT_EQ(s.run({"install"}).status, 0);
     },
     {"--chromium-id", "ponmlkjihgfedcbaponmlkjihgfedcba", "doctor"},
     "FAIL chromium allow-list: \"allowed_origins\" in @F lacks "
     "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/, so that extension cannot start the "
     "host; run: zuraze-host-register --chromium-id 'ponmlkjihgfedcbaponmlkjihgfedcba' install "
     "chromium",
     1},
    {"a program that answers -h otherwise",
     [](doctor_setup &s) {
         // Executable and exits 0, but answers -h with hello instead of the host's help line, so
         // doctor rejects it by what it prints.
         s.home.write_file("other", "#!/bin/sh\necho hello\n", 0755);
         s.write_chromium(s.manifest("chromium", s.home.path() + "/other"));
     },
     {"doctor"},
     "FAIL chromium host: @H/other is not zuraze-host: it answers -h with \"hello\" (status 0)" +
         fix,
     1},
    {"a host that hangs",
     [](doctor_setup &s) {
         // Sleeps 600 seconds, far past the 10 seconds that the expected line gives the -h probe.
         s.home.write_file("hangs", "#!/bin/sh\nsleep 600\n", 0755);
         s.write_chromium(s.manifest("chromium", s.home.path() + "/hangs"));
     },
     {"doctor"},
     "FAIL chromium host: @H/hangs did not answer -h within 10 seconds" + fix,
     1},
    {"a host whose round trip fails",
     [](doctor_setup &s) {
         // help_script lets it pass the -h probe; on the round trip it writes to standard error
         // and exits 1, and doctor must quote that error.
         s.home.write_file("fails", help_script + "echo 'Editor not found' >&2\nexit 1\n", 0755);
         s.write_chromium(s.manifest("chromium", s.home.path() + "/fails"));
     },
     {"doctor"},
     "FAIL chromium round trip: @H/fails, started as chromium starts it, exited with status 1: "
     "no response came; its standard error: Editor not found",
     1},
    {"an editor that the host does not make wait",
     [](doctor_setup &s) {
         // A .mozilla directory gives install a browser to register, so the only thing this row
         // changes is the editor.
         s.home.make_dir(".mozilla");
         ASSERT_EQ(s.run({"install"}).status, 0);
         s.programs.make_dir("more");
         s.programs.write_file("more/sublime", "#!/bin/sh\n", 0755);
         // PATH is the fake tools, then the more directory holding sublime, then what
         // tools_without_editors returns, so sublime is the editor the expected line names; @E
         // expands to programs.path().
         s.path =
             s.tools.bin + ":" + s.programs.path() + "/more:" + tools_without_editors(s.programs);
     },
     {"doctor"},
     "WARN editor: a request that names no editor starts sublime, on this PATH: "
     "@E/more/sublime /tmp/zuraze_XXXXXXXX.txt; sublime hands the file to a window already open "
     "and returns at once, which ends the edit: add --wait to the editor's arguments in the "
     "extension's options",
     0},
    {"an editor that the host makes wait",
     [](doctor_setup &s) {
         s.home.make_dir(".mozilla");
         ASSERT_EQ(s.run({"install"}).status, 0);
         s.programs.make_dir("more");
         s.programs.write_file("more/gedit", "#!/bin/sh\n", 0755);
         // Same PATH layout as the sublime row; the check passes here because the host adds --wait
         // to gedit itself, as the expected line shows.
         s.path =
             s.tools.bin + ":" + s.programs.path() + "/more:" + tools_without_editors(s.programs);
     },
     {"doctor"},
     "PASS editor: a request that names no editor starts gedit, on this PATH: "
     "@E/more/gedit --wait /tmp/zuraze_XXXXXXXX.txt; gedit hands the file to a window already "
     "open, and the host adds --wait to wait for it",
     0},
    {"a Flatpak browser without its wrapper",
     [](doctor_setup &s) {
         s.home.make_dir(".var/app/org.chromium.Chromium/config/chromium");
         // Granting the permission lets the sandbox check go on to the wrapper, which install
         // writes beside the manifest and the removal below deletes.
         s.tools.grant("org.chromium.Chromium");
         ASSERT_EQ(s.run({"install"}).status, 0);
         ASSERT_EQ(remove((s.home.path() +
                           "/.var/app/org.chromium.Chromium/config/chromium/NativeMessagingHosts/"
                           "zuraze_host-wrapper")
                              .c_str()),
                   0);
     },
     {"doctor"},
     "FAIL chromium-flatpak sandbox: no wrapper at "
     "@H/.var/app/org.chromium.Chromium/config/chromium/NativeMessagingHosts/zuraze_host-wrapper, "
     "which @H/.var/app/org.chromium.Chromium/config/chromium/NativeMessagingHosts/"
     "zuraze_host.json names; run: zuraze-host-register install chromium-flatpak",
     1},
    {"a Flatpak browser without the permission",
     [](doctor_setup &s) {
         s.home.make_dir(".var/app/org.chromium.Chromium/config/chromium");
         // No tools.grant this time, so the Flatpak browser lacks the permission; doctor names the
         // override command and fails.
         ASSERT_EQ(s.run({"install"}).status, 0);
     },
     {"doctor"},
     "FAIL chromium-flatpak sandbox: org.chromium.Chromium may not start programs outside its "
     "sandbox, which the host must do to start your editor; if you accept that real weakening of "
     "the sandbox, run: flatpak override --user --talk-name=org.freedesktop.Flatpak "
     "org.chromium.Chromium",
     1},
    {"the Firefox snap",
     [](doctor_setup &s) {
         s.home.make_dir(".mozilla");
         // The snap/firefox/common directory makes doctor report Firefox as a snap; this check
         // passes and gives advice about the portal.
         s.home.make_dir("snap/firefox/common");
         ASSERT_EQ(s.run({"install"}).status, 0);
     },
     {"doctor"},
     "PASS firefox sandbox: Firefox is a snap here: it reaches hosts in "
     "@H/.mozilla/native-messaging-hosts through a portal that asks you once; if you refused or "
     "missed that prompt, run: flatpak permission-set webextensions zuraze_host snap.firefox yes",
     0},
    {"a named browser that is not there",
     [](doctor_setup &s) { s.home.make_dir(".mozilla"); },
     {"doctor", "brave"},
     "FAIL brave manifest: brave is not installed for you (no "
     "@H/.config/BraveSoftware/Brave-Browser); start it once, then run: zuraze-host-register "
     "install brave",
     1},
    {"no browser at all",
     [](doctor_setup &) {},
     {"doctor"},
     "FAIL browsers: no supported browser found for you (looked for: firefox librewolf waterfox "
     "floorp chromium chromium-snap google-chrome google-chrome-beta google-chrome-unstable "
     "google-chrome-canary microsoft-edge microsoft-edge-beta microsoft-edge-dev brave brave-beta "
     "brave-nightly vivaldi vivaldi-snapshot opera firefox-flatpak librewolf-flatpak "
     "chromium-flatpak google-chrome-flatpak brave-flatpak microsoft-edge-flatpak); start yours "
     "once, then run: zuraze-host-register install",
     1},
};

// Holds no state of its own; each row supplies its state through prepare.
class BrokenSetup : public testing::TestWithParam<broken_case> {};

TEST_P(BrokenSetup, IsNamedInOneLine)
{
    const broken_case &c = GetParam();
    // A fresh fixture for each row, so no row sees another row's files, PATH or environment.
    doctor_setup s;
    c.prepare(s);
    command_result run = s.run(c.args);
    // Expansion uses this run's fixture after prepare, so a row that changed s.path is compared
    // against its own PATH.
    std::string line = replace_all(c.line, "@F", s.chromium_file());
    line = replace_all(line, "@H", s.home.path());
    line = replace_all(line, "@P", s.path);
    line = replace_all(line, "@E", s.programs.path());
    EXPECT_TRUE(has_line(run.out, line)) << "expected: " << line << "\nin:\n" << run.out;
    EXPECT_EQ(run.status, c.status) << run.out;
    // Every outcome, failures included, goes to standard output; standard error must stay empty.
    EXPECT_EQ(run.err, "");
    // Whatever the checks found, the report ends with a summary line that counts each status.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nsummary: [0-9]+ PASS, [0-9]+ WARN, "
                                                      "[0-9]+ FAIL\n$")))
        << run.out;
}

// case_name turns each row's prose name into the row's test name.
INSTANTIATE_TEST_SUITE_P(Doctor, BrokenSetup, testing::ValuesIn(broken_cases),
                         [](const testing::TestParamInfo<broken_case> &param) {
                             return case_name(param.param.name);
                         });

// What a user sees after install: every check passes, in text and in JSON.
TEST(Doctor, PassesForTheBuiltHostRegisteredWithEveryKindOfBrowser)
{
    // Three browsers are made present: Firefox, Chrome Beta and the Firefox Flatpak. The Flatpak
    // is granted the permission so its sandbox checks pass.
    doctor_setup s;
    s.home.make_dir(".mozilla");
    s.home.make_dir(".config/google-chrome-beta");
    s.home.make_dir(".var/app/org.mozilla.firefox/.mozilla");
    s.tools.grant("org.mozilla.firefox");
    ASSERT_EQ(s.run({"install"}).status, 0);

    command_result run = s.run({"doctor"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.err, "");
    const std::string tmp = "/tmp/zuraze_XXXXXXXX.txt";
    // One response for the save and one at the exit, which may come as one;
    // a build that watches by polling also sends the file at its first look.
    bool round_trip_passed = false;
    // Passes if the line appears with any of the three response counts.
    for (const char *responses : {"1 response", "2 responses", "3 responses"})
        round_trip_passed = round_trip_passed ||
                            has_line(run.out, "PASS firefox round trip: " + host +
                                                  ", started as firefox starts it, sent the saved "
                                                  "text back byte for byte (" +
                                                  responses + ") and exited 0");
    EXPECT_TRUE(round_trip_passed) << run.out;
    // gvim in the fixture's editors directory is the first editor on PATH, and the host starts it
    // with -f.
    EXPECT_TRUE(has_line(run.out, "PASS editor: a request that names no editor starts gvim, on "
                                  "this PATH: " +
                                      s.editors + "/gvim -f " + tmp))
        << run.out;
    // Collects each check's label, the text before its first colon, from every line except the
    // summary.
    std::vector<std::string> checks;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("summary: ", 0) != 0)
            checks.push_back(line.substr(0, line.find(':')));
    // No browser here has a profile yet: the extension check warns of that
    // for each (and of the build's placeholder IDs, when it has them).
    std::vector<std::string> others;
    std::set<std::string> warned;
    for (const std::string &check : checks) {
        // Labels ending in " extension" are the per-browser extension checks; 10 is the length of
        // that suffix, and the size test keeps compare in range.
        if (check.size() > 10 && check.compare(check.size() - 10, 10, " extension") == 0) {
            // rfind at position 0 tests only the prefix, so the label must start with WARN.
            EXPECT_EQ(check.rfind("WARN ", 0), 0u) << check;
            warned.insert(check);
        } else {
            others.push_back(check);
        }
    }
    // Compared as a set, since only which browsers warned matters; the other checks are compared
    // in order as a vector.
    EXPECT_EQ(warned,
              (std::set<std::string>{"WARN firefox extension", "WARN google-chrome-beta extension",
                                     "WARN firefox-flatpak extension"}));
    EXPECT_EQ(others, (std::vector<std::string>{
                          "PASS firefox manifest", "PASS firefox allow-list", "PASS firefox host",
                          "PASS firefox round trip", "PASS google-chrome-beta manifest",
                          "PASS google-chrome-beta allow-list", "PASS google-chrome-beta host",
                          "PASS google-chrome-beta round trip", "PASS firefox-flatpak manifest",
                          "PASS firefox-flatpak allow-list", "PASS firefox-flatpak sandbox",
                          "PASS firefox-flatpak sandbox", "PASS firefox-flatpak host",
                          "PASS firefox-flatpak round trip", "PASS editor"}));
    // 15 PASS is the count of labels in others; the WARN count is left open because it depends on
    // the build's IDs.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nsummary: 15 PASS, [0-9]+ WARN, 0 FAIL\n")))
        << run.out;

    // The option goes before or after the command.
    command_result json = s.run({"--json", "doctor", "google-chrome-beta"});
    EXPECT_EQ(json.status, 0) << json.out;
    command_result json_after = s.run({"doctor", "google-chrome-beta", "--json"});
    EXPECT_EQ(json_after.status, 0) << json_after.out;
    EXPECT_EQ(json_after.err, "");
    // The run with --json first is inspected in detail; the run with --json last only has to
    // report the same number of checks.
    cJSON *document = cJSON_Parse(json.out.c_str());
    ASSERT_TRUE(cJSON_IsObject(document)) << json.out;
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(document, "checks");
    const int count = cJSON_GetArraySize(list);
    ASSERT_GE(count, 6) << json.out; // the extension check warns once or twice
    cJSON *after = cJSON_Parse(json_after.out.c_str());
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItemCaseSensitive(after, "checks")), count)
        << json_after.out;
    cJSON_Delete(after);
    // Limited to google-chrome-beta, the first entry is that browser's manifest check, whose
    // message names the manifest path and the host.
    const cJSON *first = cJSON_GetArrayItem(list, 0);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(first, "browser")),
                 "google-chrome-beta");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(first, "check")),
                 "manifest");
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(first, "status")), "PASS");
    EXPECT_EQ(std::string(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(first, "message"))),
              s.home.path() + "/.config/google-chrome-beta/NativeMessagingHosts/" + file_name +
                  " names the host " + host);
    // The last entry is the editor check; it belongs to no browser, so its browser field is a JSON
    // null rather than a string.
    const cJSON *editor = cJSON_GetArrayItem(list, count - 1);
    EXPECT_TRUE(cJSON_IsNull(cJSON_GetObjectItemCaseSensitive(editor, "browser")));
    const cJSON *summary = cJSON_GetObjectItemCaseSensitive(document, "summary");
    // Chrome Beta alone gives 5 PASS: manifest, allow-list, host and round trip, plus the editor.
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(summary, "PASS")->valueint, 5);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(summary, "FAIL")->valueint, 0);
    cJSON_Delete(document);
}

// A manifest of an older install names a host that is gone: install, with
// the host beside the command, puts it right.
TEST(Doctor, InstallRepairsWhatAnOlderInstallLeft)
{
    doctor_setup s;
    s.home.make_dir("old");
    s.home.write_file("old/zuraze-host", read_file(host), 0755);
    s.home.make_dir(".config/chromium");
    // Registers a copy of the host and deletes it, so doctor first fails with status 1.
    ASSERT_EQ(s.run({"--host", s.home.path() + "/old/zuraze-host", "install"}).status, 0);
    ASSERT_EQ(remove((s.home.path() + "/old/zuraze-host").c_str()), 0);
    ASSERT_EQ(s.run({"doctor"}).status, 1);
    // A plain install registers the host that sits beside the command; chromium is the only
    // browser present, so its manifest is the single line of output.
    command_result run = s.run({"install"});
    EXPECT_EQ(run.out, "chromium: wrote " + s.chromium_file() + "\n");
    run = s.run({"doctor"});
    EXPECT_EQ(run.status, 0) << run.out;
    // 5 PASS for chromium's four checks plus the editor, with one or two WARN lines allowed.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nsummary: 5 PASS, [12] WARN, 0 FAIL\n")))
        << run.out;
}

} // namespace
