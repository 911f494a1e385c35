#include "editor_lookup.hpp"

#include "scoped_env.hpp"
#include "scratch_dir.hpp"
#include "std_streams.hpp"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Gives what resolve_editor returned (or "<none>") and what it printed.
std::pair<std::string, std::string> resolve(const char *name)
{
    captured_output err(2);
    // The size counts the name's NUL, as default_editors' sizes do. The returned path is heap
    // memory and is freed right after it is copied.
    char *path = resolve_editor(name, strlen(name) + 1);
    std::string found = path ? path : "<none>";
    free(path);
    return {found, err.take()};
}

// Where find_editor found the editor for the request.
editor_source source_of(const char *json)
{
    cJSON *request = cJSON_Parse(json);
    editor_choice choice = find_editor(request);
    editor_source from = choice.from;
    free_editor_choice(&choice);
    cJSON_Delete(request);
    return from;
}

// Runs choose_editor with standard error captured. Every caller expects a choice with no extra
// words, which holds only while the choice does not come from VISUAL or EDITOR.
std::pair<std::string, std::string> choose(const char *json)
{
    cJSON *request = cJSON_Parse(json);
    captured_output err(2);
    editor_choice choice = choose_editor(request);
    std::string found = choice.path ? choice.path : "<none>";
    EXPECT_EQ(choice.count, 0u) << json;
    free_editor_choice(&choice);
    cJSON_Delete(request);
    return {found, err.take()};
}

// The lookup copies size bytes of the name, its NUL included.
TEST(DefaultEditors, EachSizeCountsTheNameAndItsNul)
{
    for (const editor_name &fallback : default_editors)
        EXPECT_EQ(fallback.size, strlen(fallback.name) + 1) << fallback.name;
}

// Any existing entry is accepted, even a 0644 file or a directory. Empty PATH entries are skipped,
// and a name with a slash is still joined to each directory.
TEST(ResolveEditor, SearchesPathInOrderTestingExistenceOnly)
{
    scratch_dir dir;
    std::string first = dir.make_dir("first");
    std::string second = dir.make_dir("second");
    dir.write_file("second/both", "", 0755);
    dir.write_file("first/both", "", 0755);
    dir.write_file("second/plain", "not executable", 0644);
    dir.make_dir("second/folder");
    dir.make_dir("second/bin");
    dir.write_file("second/bin/myeditor", "", 0755);

    struct lookup_case {
        std::string path;
        const char *name;
        std::string found;
    };
    // Each row gives PATH, the name and the expected path. A directory with a trailing slash is
    // joined as it stands, giving "//".
    const lookup_case cases[] = {
        {first + ":" + second, "both", first + "/both"},
        {second + ":" + first, "both", second + "/both"},
        {first + ":" + second, "plain", second + "/plain"},
        {first + ":" + second, "folder", second + "/folder"},
        {first + ":" + second, "bin/myeditor", second + "/bin/myeditor"},
        {"::" + second + ":", "plain", second + "/plain"},
        {second + "/", "plain", second + "//plain"},
        {first, "plain", "<none>"},
        {"", "plain", "<none>"},
        {":::", "plain", "<none>"},
    };
    for (const lookup_case &c : cases) {
        // Destroyed at the end of each iteration, so no row sees the previous row's PATH.
        scoped_env path("PATH", c.path);
        // Standard error must stay empty even when nothing is found, as long as PATH is set.
        EXPECT_EQ(resolve(c.name), std::make_pair(c.found, std::string()))
            << c.path << " " << c.name;
    }
}

TEST(ResolveEditor, RelativeDirectoriesResolveAgainstTheWorkingDirectory)
{
    scratch_dir dir;
    dir.make_dir("tools");
    dir.write_file("tools/ed", "", 0755);
    char *cwd = getcwd(nullptr, 0);
    // ASSERT stops the test before PATH is touched if the change of directory fails; the old
    // working directory is restored at the end.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    scoped_env path("PATH", "tools");
    // The candidate is the PATH entry joined to the name and is not made absolute.
    EXPECT_EQ(resolve("ed").first, "tools/ed");
    EXPECT_EQ(chdir(cwd), 0);
    free(cwd);
}

TEST(ResolveEditor, GrowsTheCandidateForLongDirectories)
{
    // The first directory outgrows the initial buffer, the second its growth.
    scratch_dir dir;
    // Deep grows in 41-character steps until the scratch path plus deep reaches 300. For a
    // 20-character scratch path this gives 40, 81, …, 286, which is 306 with the scratch path.
    std::string deep = std::string(40, 'd');
    while (dir.path().size() + deep.size() < 300)
        deep += "/" + std::string(40, 'd');
    std::string deeper = deep + "/" + std::string(200, 'e');
    dir.make_dir(deeper);
    dir.write_file(deeper + "/gvim", "", 0755);
    // The first directory exists but lacks gvim, so the search must move on to the longer second
    // one.
    scoped_env path("PATH", dir.path() + "/" + deep + ":" + dir.path() + "/" + deeper);
    EXPECT_EQ(resolve("gvim").first, dir.path() + "/" + deeper + "/gvim");
}

TEST(ResolveEditor, EmptyAndAbsoluteNamesNeedNoPath)
{
    scoped_env path("PATH", nullptr);
    // An empty name yields nothing without a message. An absolute name comes back unchanged
    // without any check that it exists.
    EXPECT_EQ(resolve(""), std::make_pair(std::string("<none>"), std::string()));
    EXPECT_EQ(resolve("/no/such/editor"),
              std::make_pair(std::string("/no/such/editor"), std::string()));
}

TEST(ResolveEditor, ReportsAMissingPath)
{
    scoped_env path("PATH", nullptr);
    auto [found, message] = resolve("gedit");
    EXPECT_EQ(found, "<none>");
    // rfind at position 0 tests only that the message starts with this text.
    EXPECT_EQ(message.rfind("Environment variable PATH variable was not found: ", 0), 0u)
        << message;
}

class ChooseEditor : public ::testing::Test {
  protected:
    scratch_dir dir;
    // Members initialize in declaration order, so dir exists before bin is made, and bin before
    // PATH is set to it.
    std::string bin = dir.make_dir("bin");
    scoped_env path{"PATH", bin};
    // None of the user's own choices; xdg-mime is not on PATH.
    scoped_env visual{"VISUAL", nullptr};
    scoped_env editor{"EDITOR", nullptr};
};

TEST_F(ChooseEditor, TheRequestedEditorWinsWhenFound)
{
    dir.write_file("bin/myed", "", 0755);
    dir.write_file("bin/kate", "", 0755);
    // An absolute request is taken as given even though nothing is at /opt/editor.
    EXPECT_EQ(choose(R"({"editor":"myed"})").first, bin + "/myed");
    EXPECT_EQ(choose(R"({"editor":"/opt/editor"})").first, "/opt/editor");
    EXPECT_EQ(source_of(R"({"editor":"myed"})"), editor_source::request);
    // With kate on PATH, a request that is not found falls to the default list.
    EXPECT_EQ(source_of(R"({"editor":"missing"})"), editor_source::default_list);
    EXPECT_EQ(source_of(R"({})"), editor_source::default_list);
}

TEST_F(ChooseEditor, FallsBackSilentlyToTheFirstDefaultFound)
{
    dir.write_file("bin/kate", "", 0755);
    dir.write_file("bin/gedit", "", 0755);
    dir.write_file("bin/leafpad", "", 0755);
    // Non-string or empty values, a differently cased key and a non-object request are all ignored
    // without a message. gedit wins because it comes before kate and leafpad in the default order.
    const char *requests[] = {
        R"({"editor":"missing"})",
        R"({"editor":""})",
        R"({"editor":7})",
        R"({"editor":null})",
        R"({"editor":["myed"]})",
        R"({"editor":{}})",
        R"({"Editor":"kate"})",
        R"({})",
        R"([])",
        R"("gvim")",
    };
    for (const char *request : requests)
        EXPECT_EQ(choose(request), std::make_pair(bin + "/gedit", std::string())) << request;
}

// Each default editor is found by its whole name, and the first one found
// wins: with all six on PATH and then one fewer each time, they come in
// their order.
TEST_F(ChooseEditor, TheDefaultEditorsComeInTheirOrder)
{
    const char *names[] = {"gvim", "sublime", "gedit", "kate", "mousepad", "leafpad"};
    for (const char *name : names)
        dir.write_file(std::string("bin/") + name, "", 0755);
    for (const char *name : names) {
        EXPECT_EQ(choose("{}"), std::make_pair(bin + "/" + name, std::string())) << name;
        // Removing the current winner exposes the next default on the following pass.
        unlink((bin + "/" + name).c_str());
    }
    EXPECT_EQ(choose("{}"),
              std::make_pair(std::string("<none>"), std::string("Editor not found\n")));
}

TEST_F(ChooseEditor, NothingFoundEndsWithOneMessage)
{
    EXPECT_EQ(choose(R"({"editor":"missing"})"),
              std::make_pair(std::string("<none>"), std::string("Editor not found\n")));
}

TEST_F(ChooseEditor, AnUnsetPathIsReportedForEveryLookup)
{
    // Shadows the fixture's PATH for this test only; the fixture's value comes back when it is
    // destroyed.
    scoped_env unset("PATH", nullptr);
    auto [found, message] = choose(R"({"editor":"myed"})");
    EXPECT_EQ(found, "<none>");
    size_t lines = 0;
    for (size_t at = message.find("Environment variable PATH variable was not found: ");
         at != std::string::npos;
         at = message.find("Environment variable PATH variable was not found: ", at + 1))
        lines++;
    // Seven lookups are made: the requested editor plus the six defaults. VISUAL and EDITOR are
    // unset, so they add none.
    EXPECT_EQ(lines, 7u) << message;
    EXPECT_EQ(message.substr(message.size() - 17), "Editor not found\n");

    // An absolute request still succeeds without PATH and prints nothing.
    EXPECT_EQ(choose(R"({"editor":"/opt/ed"})"),
              std::make_pair(std::string("/opt/ed"), std::string()));
}

// After the default list, the user's VISUAL, then EDITOR, split at blanks,
// each only when its program is found.
TEST_F(ChooseEditor, ThenVisualThenEditorSplitAtBlanks)
{
    dir.write_file("bin/emacs", "", 0755);
    dir.write_file("bin/nano", "", 0755);
    dir.write_file("bin/plain", "not executable", 0644);
    struct environment_case {
        const char *visual;
        const char *editor;
        std::vector<std::string> chosen; // the path, then the words
        editor_source from;
    };
    // Held in a string so that its c_str stays valid for the whole table.
    const std::string absolute = bin + "/emacs -q";
    // Splitting happens only at spaces and tabs; quotes stay inside words. A non-executable
    // program ("plain") and an all-blank value are passed over like unset ones.
    const environment_case cases[] = {
        {"emacs -nw", "nano", {bin + "/emacs", "-nw"}, editor_source::visual},
        {nullptr, "nano", {bin + "/nano"}, editor_source::editor_variable},
        {"", "nano", {bin + "/nano"}, editor_source::editor_variable},
        {"missing -x", "nano -c", {bin + "/nano", "-c"}, editor_source::editor_variable},
        {"  emacs\t -nw   --no-splash ",
         nullptr,
         {bin + "/emacs", "-nw", "--no-splash"},
         editor_source::visual},
        {"emacs '-nw x'", nullptr, {bin + "/emacs", "'-nw", "x'"}, editor_source::visual},
        {"plain", "nano", {bin + "/nano"}, editor_source::editor_variable},
        {"   ", "nano", {bin + "/nano"}, editor_source::editor_variable},
        {absolute.c_str(), nullptr, {bin + "/emacs", "-q"}, editor_source::visual},
        {"missing", "also-missing", {}, editor_source::none},
    };
    for (const environment_case &c : cases) {
        std::string visual_value = c.visual ? c.visual : "<unset>";
        scoped_env visual_env("VISUAL", c.visual);
        scoped_env editor_env("EDITOR", c.editor);
        // The requested editor is missing and no default editor is in bin, so only VISUAL and
        // EDITOR can decide.
        cJSON *request = cJSON_Parse(R"({"editor":"missing"})");
        captured_output err(2);
        editor_choice choice = choose_editor(request);
        std::vector<std::string> chosen;
        if (choice.path)
            chosen.emplace_back(choice.path);
        for (size_t i = 0; i < choice.count; i++)
            chosen.emplace_back(choice.words[i]);
        EXPECT_EQ(chosen, c.chosen) << visual_value;
        EXPECT_EQ(choice.from, c.from) << visual_value;
        EXPECT_EQ(err.take(), c.chosen.empty() ? "Editor not found\n" : "") << visual_value;
        if (choice.path) {
            // The word array is null-terminated at count.
            EXPECT_EQ(choice.words[choice.count], nullptr);
            EXPECT_EQ(choice.file_word, choice.count);
            EXPECT_EQ(choice.args_word, choice.count);
            EXPECT_FALSE(choice.in_terminal);
        }
        free_editor_choice(&choice);
        cJSON_Delete(request);
    }
    // Never before a default editor.
    dir.write_file("bin/mousepad", "", 0755);
    scoped_env visual_env("VISUAL", "emacs");
    // A default editor on PATH beats VISUAL.
    EXPECT_EQ(choose("{}").first, bin + "/mousepad");
}

TEST_F(ChooseEditor, FindProgramOnPathWantsAnExecutableFile)
{
    std::string other = dir.make_dir("other");
    dir.write_file("bin/plain", "", 0644);
    dir.make_dir("bin/folder");
    dir.write_file("other/plain", "", 0755);
    dir.write_file("other/folder", "", 0755);
    dir.write_file("bin/both", "", 0755);
    dir.write_file("other/both", "", 0755);
    // Empty entries surround both directories, and they must be skipped.
    scoped_env two("PATH", "::" + bin + "::" + other + ":");
    // bin's plain file is not executable and bin's folder is a directory, so both names resolve in
    // other. A bare path to either of them is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", other + "/plain"},
        {"folder", other + "/folder"},
        {"both", bin + "/both"},
        {"missing", "<none>"},
        {"", "<none>"},
        {other + "/plain", other + "/plain"},
        {bin + "/plain", "<none>"},
        {bin + "/folder", "<none>"},
    };
    for (const auto &[name, wanted] : cases) {
        captured_output err(2);
        // No case prints anything, not even a missing or empty name.
        char *found = find_program_on_path(name.c_str());
        EXPECT_EQ(found ? std::string(found) : "<none>", wanted) << name;
        EXPECT_EQ(err.take(), "") << name;
        free(found);
    }
    // Unlike resolve_editor, an unset PATH gives null silently.
    scoped_env unset("PATH", nullptr);
    captured_output err(2);
    EXPECT_EQ(find_program_on_path("plain"), nullptr);
    EXPECT_EQ(err.take(), "");
}

} // namespace
