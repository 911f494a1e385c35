/*
 * Runs zuraze-host-register with a fresh scratch_dir as HOME for each scenario and checks its exit
 * status, standard output and error, and the file tree before and after. run_register builds each
 * command line and environment, putting flatpak_tools' bin first on PATH. tree_snapshot and added
 * turn the tree into home-relative paths, so a test can compare exactly what a run created. The
 * cases cover install per browser row, Flatpak wrappers, status and uninstall, configuration
 * homes, damaged and foreign manifests, refused input, manifest rendering and --help.
 */
#include "browser_rows.hpp"
#include "case_names.hpp"
#include "command.hpp"
#include "fake_tools.hpp"
#include "manifest_reader.hpp"
#include "scratch_dir.hpp"
#include "text_lines.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const std::string host = ZURAZE_HOST_PATH;
const std::string file_name = std::string(ZURAZE_MANIFEST_NAME) + ".json";
// The line the host is expected to print for -h; status quotes it after "help:", and the wrapper
// test compares the wrapper's -h output with it plus a newline.
const std::string help = std::string("Native Messaging Host for the Zuraze Browser Extension <") +
                         ZURAZE_HOMEPAGE_URL + ">";

// The stand-ins for the Flatpak tools come first on the command's PATH.
const fake_flatpak &flatpak_tools()
{
    // A function-local static is built on the first call and then shared by every test in the
    // process; a test that grants an app a permission builds its own fake_flatpak and passes its
    // bin in extra_env instead.
    static const fake_flatpak tools;
    return tools;
}

command_result run_register(const scratch_dir &home, std::vector<std::string> args,
                            const std::vector<std::string> &extra_env = {})
{
    // args is taken by value because it is replaced by register_command_line's result before
    // running.
    args = register_command_line(args);
    std::vector<std::string> env = {"HOME=" + home.path(),
                                    "PATH=" + flatpak_tools().bin + ":/usr/bin:/bin"};
    // A variable given again replaces the one above: an environment holds
    // each name once.
    for (const std::string &setting : extra_env) {
        // The name keeps its '=', so "PATH=/x" removes only entries starting "PATH=" and not, say,
        // "PATHS=". Each setting must hold '=': without one, find gives npos, npos + 1 wraps to 0,
        // and the empty name would match every entry.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string &e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        // The new setting goes in after the removal, so each name ends up in env once, with the
        // caller's value.
        env.push_back(setting);
    }
    return run_command(args, env);
}

// Paths come out in after's key order, which std::map keeps sorted, so expected lists must be
// sorted too; paths that a run removed are not reported.
std::vector<std::string> added(const std::map<std::string, std::string> &before,
                               const std::map<std::string, std::string> &after)
{
    std::vector<std::string> paths;
    for (const auto &entry : after)
        if (!before.count(entry.first))
            paths.push_back(entry.first);
    return paths;
}

// The status block for a manifest this tool wrote whose host is executable and answers -h with the
// help line.
std::string registered_block(const std::string &browser, const std::string &file)
{
    return browser + ": registered\n  manifest: " + file +
           " (written by zuraze-host-register)\n  host: " + host +
           " (executable)\n  help: " + help + "\n";
}

// The advice install prints after writing a Flatpak browser's files, naming the app whose
// permission is needed.
std::string permission_advice(const std::string &app)
{
    return "The host must run outside the Flatpak sandbox to start your editor, which\n"
           "the sandbox cannot see. The wrapper does that through flatpak-spawn, which\n"
           "the sandbox allows only once you let it talk to org.freedesktop.Flatpak:\n"
           "  flatpak override --user --talk-name=org.freedesktop.Flatpak " +
           app +
           "\n"
           "That lets the app start any program outside its sandbox, a real weakening\n"
           "of it: run that only if you accept this.\n";
}

// A Flatpak browser gets a wrapper beside its manifest, which the manifest
// names, and the advice on the sandbox's permission.
class EachBrowser : public testing::TestWithParam<browser_row> {};

TEST_P(EachBrowser, InstallWritesItsManifestWhenItIsThere)
{
    const browser_row &b = GetParam();
    scratch_dir home;
    // Creating the browser's configuration directory is what lets install find it; the hosts
    // directory is left for install to create.
    home.make_dir(b.config);
    auto before = tree_snapshot(home.path());
    // tree_snapshot keys are relative to the home with a leading '/', so hosts, file and wrapper
    // are built the same way to look them up.
    std::string hosts = std::string("/") + b.hosts;
    std::string file = hosts + "/" + file_name;
    std::string wrapper = hosts + "/" + ZURAZE_MANIFEST_NAME + "-wrapper";
    // An empty app ID marks a browser outside Flatpak; a non-empty one is the Flatpak app ID.
    bool flatpak = *b.app;

    // Installing twice must give the same output both times: a manifest this tool wrote earlier is
    // rewritten with "wrote", not reported as replaced or refused.
    for (int round = 0; round < 2; round++) {
        command_result run = run_register(home, {"install"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string out = std::string(b.browser) + ": wrote " + home.path() + file + "\n";
        if (flatpak)
            out = std::string(b.browser) + ": wrote " + home.path() + wrapper + "\n" + out +
                  permission_advice(b.app);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, "");
    }
    // For a Flatpak browser the manifest's path is the wrapper, not the host.
    expect_manifest(read_manifest(home.path() + file), b.browser,
                    flatpak ? home.path() + wrapper : host);
    auto after = tree_snapshot(home.path());
    // The hosts directory sorts before its own contents because a prefix sorts first.
    std::vector<std::string> written = {hosts, file};
    if (flatpak) {
        // The wrapper goes between directory and manifest: after ZURAZE_MANIFEST_NAME, '-' sorts
        // before '.', so the "-wrapper" name comes before the ".json" one.
        written.insert(written.begin() + 1, wrapper);
        // A snapshot value reads "file", the mode, then the content; the wrapper single-quotes the
        // host path and passes the browser's arguments on unchanged through "$@".
        EXPECT_EQ(after[wrapper],
                  "file 755 #!/bin/sh\n# Written by zuraze-host-register: starts zuraze-host "
                  "outside the Flatpak sandbox.\nexec flatpak-spawn --host --watch-bus '" +
                      host + "' \"$@\"\n");
    }
    EXPECT_EQ(added(before, after), written);
}

// Each row of browser_rows becomes one case, named by case_name from its browser name.
INSTANTIATE_TEST_SUITE_P(Register, EachBrowser, testing::ValuesIn(browser_rows),
                         [](const testing::TestParamInfo<browser_row> &param) {
                             return case_name(param.param.browser);
                         });

// The wrapper hands the browser's arguments to the host outside, through the
// flatpak-spawn that the sandbox's PATH finds; once the app may do that,
// install no longer gives the advice, and uninstall takes the wrapper too.
TEST(Register, AFlatpakWrapperStartsTheHostOutside)
{
    scratch_dir home;
    const std::string app = "org.chromium.Chromium";
    home.make_dir(".var/app/" + app + "/config/chromium");
    auto before = tree_snapshot(home.path());
    std::string hosts = home.path() + "/.var/app/" + app + "/config/chromium/NativeMessagingHosts";
    std::string wrapper = hosts + "/" + ZURAZE_MANIFEST_NAME + "-wrapper";
    fake_flatpak tools;
    // With the app granted, install writes the wrapper and the manifest without the permission
    // advice, and tools.log shows that its only Flatpak call was the permission query.
    tools.grant(app);
    // This PATH replaces run_register's default one, so the granted instance, not the shared
    // flatpak_tools, answers the query.
    command_result run = run_register(home, {"install", "chromium-flatpak"},
                                      {"PATH=" + tools.bin + ":/usr/bin:/bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "chromium-flatpak: wrote " + wrapper + "\nchromium-flatpak: wrote " + hosts +
                           "/" + file_name + "\n");
    EXPECT_EQ(tools.log(), "info --show-permissions " + app + "\n");

    // The wrapper is run directly, with the kind of arguments a browser passes; its PATH resolves
    // flatpak-spawn to tools.bin, whose spawn_log lists one argument per line.
    run = run_command({wrapper, "-h", "chrome-extension://abcdefghijklmnopabcdefghijklmnop/"},
                      {"PATH=" + tools.bin + ":/usr/bin:/bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The host's help line arriving here shows that the spawned command started the host with -h.
    EXPECT_EQ(run.out, help + "\n");
    EXPECT_EQ(tools.spawn_log(),
              "--host\n--watch-bus\n" + host +
                  "\n-h\nchrome-extension://abcdefghijklmnopabcdefghijklmnop/\n");

    // status lists the wrapper between the manifest and the host.
    run = run_register(home, {"status", "chromium-flatpak"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "chromium-flatpak: registered\n  manifest: " + hosts + "/" + file_name +
                           " (written by zuraze-host-register)\n  wrapper: " + wrapper +
                           "\n  host: " + host + " (executable)\n  help: " + help + "\n");

    // A file of another host keeps the hosts directory in use, so uninstall must take only its own
    // manifest and wrapper, in that order, and leave the directory.
    home.write_file(".var/app/" + app + "/config/chromium/NativeMessagingHosts/other.json", "{}");
    run = run_register(home, {"uninstall"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "chromium-flatpak: removed " + hosts + "/" + file_name +
                           "\nchromium-flatpak: removed " + wrapper + "\n");
    auto after = tree_snapshot(home.path());
    // Relative to the start, only that directory and other.json remain.
    EXPECT_EQ(added(before, after),
              (std::vector<std::string>{
                  "/.var/app/" + app + "/config/chromium/NativeMessagingHosts",
                  "/.var/app/" + app + "/config/chromium/NativeMessagingHosts/other.json"}));
}

// Some browsers present, one of them with another host's manifest already
// there: status shows each, and uninstall leaves the tree as it was.
TEST(Register, StatusAndUninstallFollowInstall)
{
    scratch_dir home;
    // Three browsers are present; chromium's hosts directory already exists, holding another
    // host's file.
    home.make_dir(".mozilla/firefox");
    home.make_dir(".config/chromium/NativeMessagingHosts");
    home.write_file(".config/chromium/NativeMessagingHosts/other.json", "{}");
    home.make_dir(".config/vivaldi");
    auto before = tree_snapshot(home.path());

    auto manifest_of = [&](const char *hosts) {
        return home.path() + "/" + hosts + "/" + file_name;
    };
    const std::string firefox = manifest_of(".mozilla/native-messaging-hosts");
    const std::string chromium = manifest_of(".config/chromium/NativeMessagingHosts");
    const std::string vivaldi = manifest_of(".config/vivaldi/NativeMessagingHosts");

    // Browsers without a configuration directory get no line from install.
    command_result run = run_register(home, {"install"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "firefox: wrote " + firefox + "\nchromium: wrote " + chromium +
                           "\nvivaldi: wrote " + vivaldi + "\n");

    run = run_register(home, {"status"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string status;
    // status prints one block per row of browser_rows, in their order: a registered block for the
    // three present, and for the rest a not-installed line naming the missing configuration
    // directory.
    for (const browser_row &b : browser_rows) {
        std::string browser = b.browser;
        if (browser == "firefox" || browser == "chromium" || browser == "vivaldi")
            status += registered_block(browser, manifest_of(b.hosts));
        else
            status += browser + ": not installed (no " + home.path() + "/" + b.config + ")\n";
    }
    EXPECT_EQ(run.out, status);

    run = run_register(home, {"uninstall"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "firefox: removed " + firefox + "\nchromium: removed " + chromium +
                           "\nvivaldi: removed " + vivaldi + "\n");
    // Equality with the first snapshot means uninstall also removed the hosts directories install
    // created for "firefox" and "vivaldi", while chromium's, which existed before with other.json,
    // stays.
    EXPECT_EQ(tree_snapshot(home.path()), before);

    // Asked for one browser after uninstall, status exits 1 and names where the manifest would be.
    run = run_register(home, {"status", "chromium"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "chromium: not registered\n  manifest: none at " + chromium + "\n");
}

TEST(Register, TheChromiumFamilyFollowsItsConfigurationHome)
{
    // env holds NAME=relative settings that are made absolute under the home; dirs are created
    // first; written lists the paths install should create, sorted, ending with the manifest.
    struct location_case {
        const char *name;
        std::vector<std::string> env; // relative to HOME
        std::vector<std::string> dirs;
        std::string browser;
        std::vector<std::string> written; // new paths, in order
    };
    // In the first two cases a second, competing directory exists, so each shows which location
    // install prefers; in the last only the XDG profile directory exists, yet the manifest goes
    // under .mozilla in the home, which install creates.
    const location_case cases[] = {
        {"XDG_CONFIG_HOME",
         {"XDG_CONFIG_HOME=xdg"},
         {"xdg/chromium", ".config/chromium"},
         "chromium",
         {"/xdg/chromium/NativeMessagingHosts", "/xdg/chromium/NativeMessagingHosts/" + file_name}},
        {"CHROME_CONFIG_HOME before XDG_CONFIG_HOME",
         {"XDG_CONFIG_HOME=xdg", "CHROME_CONFIG_HOME=cch"},
         {"xdg/google-chrome", "cch/google-chrome"},
         "google-chrome",
         {"/cch/google-chrome/NativeMessagingHosts",
          "/cch/google-chrome/NativeMessagingHosts/" + file_name}},
        {"Firefox with its profiles under XDG_CONFIG_HOME reads ~/.mozilla",
         {"XDG_CONFIG_HOME=xdg"},
         {"xdg/mozilla"},
         "firefox",
         {"/.mozilla", "/.mozilla/native-messaging-hosts",
          "/.mozilla/native-messaging-hosts/" + file_name}},
    };
    for (const location_case &c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir home;
        for (const std::string &dir : c.dirs)
            home.make_dir(dir);
        std::vector<std::string> env;
        for (const std::string &setting : c.env) {
            // Example: "XDG_CONFIG_HOME=xdg" becomes "XDG_CONFIG_HOME=" + home + "/xdg"; eq + 1
            // keeps the '=' in the name part.
            size_t eq = setting.find('=');
            env.push_back(setting.substr(0, eq + 1) + home.path() + "/" + setting.substr(eq + 1));
        }
        auto before = tree_snapshot(home.path());
        command_result run = run_register(home, {"install"}, env);
        EXPECT_EQ(run.status, 0) << run.err;
        // Each case has one browser present, so install prints one line, for the manifest, the
        // last of the written paths.
        EXPECT_EQ(run.out, c.browser + ": wrote " + home.path() + c.written.back() + "\n");
        EXPECT_EQ(added(before, tree_snapshot(home.path())), c.written);
        expect_manifest(read_manifest(home.path() + c.written.back()), c.browser, host);
    }
}

TEST(Register, StatusTellsWhatIsWrongWithAManifest)
{
    struct status_case {
        const char *name;
        std::string path_member; // the manifest's "path" line, or nothing
        int status;
        std::string report; // after the manifest line
    };
    // One home serves every case: each rewrites the same manifest, which the test writes itself,
    // so status always reports it as not written by zuraze-host-register.
    scratch_dir home;
    std::string hosts = home.make_dir(".config/chromium/NativeMessagingHosts");
    // Mode 0644 leaves plain without execute permission; other is executable but is a script that
    // only prints hello.
    std::string plain = home.write_file("plain", "#!/bin/sh\n", 0644);
    std::string other = home.write_file("other", "#!/bin/sh\necho hello\n", 0755);
    // path_member carries its own trailing comma, so leaving it empty still gives valid JSON,
    // while the extra comma after the host's path does not.
    const status_case cases[] = {
        {"the host is missing", "\"path\": \"" + home.path() + "/gone\",", 1,
         "  host: " + home.path() + "/gone (missing)\n"},
        {"the host is not executable", "\"path\": \"" + plain + "\",", 1,
         "  host: " + plain + " (not executable)\n"},
        {"the program is not the host", "\"path\": \"" + other + "\",", 1,
         "  host: " + other + " (executable)\n  help: no answer from the host to -h\n"},
        {"no path", "", 1, "  host: ? (no path in the manifest)\n"},
        {"not JSON, which the browsers refuse", "\"path\": \"" + host + "\",,", 1,
         "  host: ? (the manifest is not valid JSON)\n"},
        {"the host answers", "\"path\": \"" + host + "\",", 0,
         "  host: " + host + " (executable)\n  help: " + help + "\n"},
    };
    std::string file = hosts + "/" + file_name;
    for (const status_case &c : cases) {
        SCOPED_TRACE(c.name);
        home.write_file(".config/chromium/NativeMessagingHosts/" + file_name,
                        "{\"name\": \"zuraze_host\", " + c.path_member + " \"type\": \"stdio\"}\n");
        command_result run = run_register(home, {"status", "chromium"});
        EXPECT_EQ(run.status, c.status);
        // A nonzero exit goes with "broken", zero with "registered".
        EXPECT_EQ(run.out, std::string("chromium: ") + (c.status ? "broken" : "registered") +
                               "\n  manifest: " + file +
                               " (not written by zuraze-host-register)\n" + c.report);
    }
}

TEST(Register, AManifestOfAnotherIsReplacedOnlyWhenForced)
{
    scratch_dir home;
    home.make_dir(".mozilla");
    home.make_dir(".config/chromium/NativeMessagingHosts");
    std::string foreign = home.write_file(".config/chromium/NativeMessagingHosts/" + file_name,
                                          "{\"name\": \"zuraze_host\", \"path\": \"/elsewhere\"}");
    auto before = tree_snapshot(home.path());

    // The foreign manifest makes the whole install fail before any write: the "firefox" manifest,
    // which could have been written, is not, nothing goes to standard output, and the tree is
    // unchanged.
    command_result run = run_register(home, {"install"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("chromium: " + foreign + " exists and was not written by"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
    EXPECT_EQ(tree_snapshot(home.path()), before);

    // uninstall does not treat the foreign file as an error: it exits 0 and reports leaving it.
    run = run_register(home, {"uninstall"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "chromium: left " + foreign + " alone: zuraze-host-register did not write it\n");
    EXPECT_EQ(tree_snapshot(home.path()), before);

    // With --force, the "firefox" manifest is written and the foreign one is overwritten with a
    // chromium manifest for the host.
    run = run_register(home, {"--force", "install"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string firefox = home.path() + "/.mozilla/native-messaging-hosts/" + file_name;
    EXPECT_EQ(run.out, "firefox: wrote " + firefox + "\nchromium: replaced " + foreign +
                           ", which zuraze-host-register had not written\n");
    expect_manifest(read_manifest(foreign), "chromium", host);
}

TEST(Register, ADirectoryInTheManifestsPlaceIsNeverReplaced)
{
    scratch_dir home;
    home.make_dir(".mozilla");
    // A directory takes the manifest's file name, so writing there is impossible even when forced;
    // install exits 1 and writes no other browser's manifest either.
    home.make_dir(".config/chromium/NativeMessagingHosts/" + file_name);
    auto before = tree_snapshot(home.path());
    command_result run = run_register(home, {"--force", "install"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("is a directory"), std::string::npos) << run.err;
    EXPECT_EQ(tree_snapshot(home.path()), before);
}

struct bad_case {
    std::vector<std::string> args; // @H is the home
    // 2 for a malformed command line; 1 when the input is well formed but the environment refuses
    // it, as with a missing browser or host.
    int status;
    std::string message;
};

// Options may appear before or after the command; after "--", "--force" is read as a browser and
// "--json" as a command. message is matched as a substring of standard error, so some cases check
// only its start.
const bad_case bad_cases[] = {
    {{"install", "netscape"}, 2, "unknown browser 'netscape'"},
    {{"uninstall", "firefox", "netscape"}, 2, "unknown browser 'netscape'"},
    {{"doctor", "netscape"}, 2, "unknown browser 'netscape'"},
    {{"--json", "status"}, 2, "--json goes with doctor only"},
    {{"status", "Firefox"}, 2, "unknown browser 'Firefox'"},
    {{"install", "brave"}, 1, "brave: not found (no @H/.config/BraveSoftware"},
    {{"--host", "@H/none/zuraze-host", "install"}, 1, "no host at @H"},
    {{"--host", "@H/plain-host", "install"}, 1, "the host at @H/plain-host is not executable"},
    {{"--host", "/bin/true", "install"}, 1, "/bin/true does not answer -h"},
    {{"reinstall"}, 2, "unknown command 'reinstall'"},
    {{}, 2, "no command given"},
    {{"--frob", "install"}, 2, "unknown option '--frob'"},
    {{"install", "--host"}, 2, "--host needs a value"},
    {{"install", "--", "--force"}, 2, "unknown browser '--force'"},
    {{"--", "--json", "doctor"}, 2, "unknown command '--json'"},
    {{"status", "firefox", "--json"}, 2, "--json goes with doctor only"},
    {{"install", "firefox", "--chromium-id", "abc"}, 2, "invalid Chromium extension ID 'abc'"},
    {{"--host"}, 2, "--host needs a value"},
    {{"manifest"}, 2, "manifest takes one browser"},
    {{"--name", "Zuraze", "install"}, 2, "invalid manifest name 'Zuraze'"},
    {{"--name", "zuraze..host", "install"}, 2, "invalid manifest name"},
    {{"--name", ".zuraze", "install"}, 2, "invalid manifest name"},
    {{"--chromium-id", "abc", "install"}, 2, "invalid Chromium extension ID 'abc'"},
    {{"--chromium-id", "qbcdefghijklmnopabcdefghijklmnop", "install"},
     2,
     "invalid Chromium extension ID"},
    {{"--firefox-id", "zuraze", "install"}, 2, "invalid Firefox extension ID 'zuraze'"},
    {{"--firefox-id", "{1234}", "install"}, 2, "invalid Firefox extension ID"},
    {{"--firefox-id", "", "install"}, 2, "invalid Firefox extension ID ''"},
    {{"--firefox-id", "a@b c@d", "install"}, 2, "invalid Firefox extension ID 'a@b c@d'"},
    {{"--chromium-id", "", "doctor"}, 2, "invalid Chromium extension ID ''"},
    {{"--editor", "vim", "status"}, 2, "--editor goes with doctor only"},
    {{"doctor", "--editor"}, 2, "--editor needs a value"},
};

class BadInput : public testing::TestWithParam<bad_case> {};

TEST_P(BadInput, IsRefusedAndTouchesNothing)
{
    const bad_case &c = GetParam();
    scratch_dir home;
    // A prepared home with "firefox" installed and chromium present, to show that a refused run
    // neither rewrites nor removes an existing registration.
    home.make_dir(".mozilla");
    home.make_dir(".config/chromium");
    // What is to stay as it is; the command under test alone runs under
    // the test wrapper.
    command_result installed =
        run_command({ZURAZE_REGISTER_COMMAND, "install", "firefox"},
                    {"HOME=" + home.path(), "PATH=" + flatpak_tools().bin + ":/usr/bin:/bin"});
    ASSERT_EQ(installed.status, 0) << installed.err;
    // The non-executable host that the @H/plain-host case names.
    home.write_file("plain-host", "#!/bin/sh\n", 0644);
    auto before = tree_snapshot(home.path());

    std::vector<std::string> args;
    for (const std::string &arg : c.args)
        args.push_back(replace_all(arg, "@H", home.path()));
    command_result run = run_register(home, args);
    EXPECT_EQ(run.status, c.status);
    // A refused run prints nothing on standard output, and its error starts with the program name
    // and a colon.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("zuraze-host-register: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(replace_all(c.message, "@H", home.path())), std::string::npos)
        << run.err;
    EXPECT_EQ(tree_snapshot(home.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Register, BadInput, testing::ValuesIn(bad_cases),
                         [](const testing::TestParamInfo<bad_case> &param) {
                             // The index makes names unique and gives a name to the case with no
                             // arguments: {} at index 10 becomes "case10".
                             std::string name = "case" + std::to_string(param.index);
                             for (const std::string &arg : param.param.args)
                                 name += "_" + arg;
                             return case_name(name);
                         });

TEST(Register, InstallWithoutAnyBrowserSaysSo)
{
    scratch_dir home;
    command_result run = run_register(home, {"install"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no supported browser found"), std::string::npos) << run.err;
    // Nothing at all is created in an empty home, not even a hosts directory.
    EXPECT_EQ(tree_snapshot(home.path()), (std::map<std::string, std::string>{}));
}

// The manifest command is the one rendering behind install and cmake --install.
TEST(Register, ManifestRendersAnyNameIdsAndPath)
{
    scratch_dir home;
    // A path with quotes, a backslash and spaces checks that the manifest escapes it in JSON and
    // that parse_manifest reads back the same string.
    const std::string odd_path = "/opt/a \"quoted\" \\ dir/zuraze-host";
    // The home is empty, so manifest renders for "brave" although no configuration of it exists. A
    // repeated --chromium-id adds to the list, kept in the order given.
    command_result run =
        run_register(home, {"--host", odd_path, "--name", "org.zuraze_test.host2", "--chromium-id",
                            "abcdefghijklmnopabcdefghijklmnop", "--chromium-id",
                            "ponmlkjihgfedcbaponmlkjihgfedcba", "manifest", "brave"});
    EXPECT_EQ(run.status, 0) << run.err;
    manifest m = parse_manifest(run.out);
    ASSERT_TRUE(m.parsed) << run.out;
    EXPECT_EQ(m.name, "org.zuraze_test.host2");
    EXPECT_EQ(m.path, odd_path);
    EXPECT_EQ(m.allow_key, "allowed_origins");
    EXPECT_EQ(m.allowed,
              (std::vector<std::string>{"chrome-extension://abcdefghijklmnopabcdefghijklmnop/",
                                        "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba/"}));

    run = run_register(home, {"--host", "/usr/bin/zuraze-host", "--firefox-id",
                              "{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}", "--firefox-id",
                              "tester@zuraze.example", "manifest", "librewolf"});
    EXPECT_EQ(run.status, 0) << run.err;
    m = parse_manifest(run.out);
    // Firefox-family browsers get allowed_extensions, with the IDs as given.
    EXPECT_EQ(m.allow_key, "allowed_extensions");
    EXPECT_EQ(m.allowed, (std::vector<std::string>{"{0a1b2c3d-4e5f-6a7b-8c9d-0e1f2a3b4c5d}",
                                                   "tester@zuraze.example"}));

    // With no IDs given, the manifest must hold the defaults that expect_manifest checks for the
    // browser.
    run = run_register(home, {"--host", "/usr/bin/zuraze-host", "manifest", "firefox"});
    expect_manifest(parse_manifest(run.out), "firefox", "/usr/bin/zuraze-host");
}

TEST(Register, HelpListsEveryBrowserAndCommand)
{
    scratch_dir home;
    command_result run = run_register(home, {"--help"});
    EXPECT_EQ(run.status, 0);
    std::string words = " ";
    // Newlines and '|' become spaces and a space leads the text, so each name is found only as a
    // whole word, never inside a longer name that merely starts with it.
    for (char c : run.out)
        words += c == '\n' || c == '|' ? ' ' : c;
    for (const browser_row &b : browser_rows)
        EXPECT_NE(words.find(std::string(" ") + b.browser + " "), std::string::npos) << b.browser;
    for (const char *command : {"install", "uninstall", "status", "doctor", "manifest"})
        EXPECT_NE(words.find(std::string(" ") + command + " "), std::string::npos) << command;
}

} // namespace
