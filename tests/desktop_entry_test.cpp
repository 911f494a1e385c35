/*
 * Tests the parsing of desktop entries: split_exec turns an Exec value into words and marks where
 * the host's arguments and the file go, desktop_string undoes the string escapes of a value, and
 * read_desktop_entry reads an entry's text and hands its Exec value to the same splitting. shown
 * renders a desktop_command as one word list, so each case compares a single vector, and it checks
 * the command's invariants on the way. Every command is freed with free_desktop_command once shown
 * has read it.
 */
#include "desktop_entry.hpp"

#include "scratch_dir.hpp"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A directory given at build time; DebiansEntries reads its sample entries from it.
const std::string entries = ZURAZE_TEST_DESKTOP_ENTRIES_DIR;

// The command as words, with "<args>" and "<file>" where the host's own
// arguments and the file go; {"<invalid>"} when there is none.
std::vector<std::string> shown(bool ok, const desktop_command &command)
{
    // A failed call must leave the command empty: null words and a count of zero.
    if (!ok) {
        EXPECT_EQ(command.words, nullptr);
        EXPECT_EQ(command.count, 0u);
        return {"<invalid>"};
    }
    // words ends with a null pointer, and args_word ≤ file_word ≤ count, so both markers may sit
    // past the last word.
    EXPECT_EQ(command.words[command.count], nullptr);
    EXPECT_LE(command.args_word, command.file_word);
    EXPECT_LE(command.file_word, command.count);
    std::vector<std::string> words;
    for (size_t i = 0; i <= command.count; i++) {
        if (i == command.args_word)
            words.emplace_back("<args>");
        if (i == command.file_word)
            words.emplace_back("<file>");
        if (i < command.count)
            words.emplace_back(command.words[i]);
    }
    return words;
}

std::vector<std::string> split(const char *exec, const char *icon = "accessories-text-editor",
                               const char *name = "Text Editor")
{
    desktop_command command{};
    // The icon, the name and the fixed entry path are what %i, %c and %k expand to.
    bool ok = split_exec(exec, icon, name, "/usr/share/applications/x.desktop", &command);
    std::vector<std::string> words = shown(ok, command);
    free_desktop_command(&command);
    return words;
}

using word_list = std::vector<std::string>;
const word_list invalid = {"<invalid>"};

TEST(SplitExec, FieldCodes)
{
    // %U, %u, %F and %f all mark the same place. %% is a literal percent, even inside a word, and
    // %i gives two words, --icon and the icon. The deprecated codes vanish, even from inside a
    // word, as x%dy shows. A file code must be a whole word after the program, so a line whose
    // first word is or becomes empty, as with "%d", has no program.
    const std::pair<const char *, word_list> cases[] = {
        {"gedit %U", {"gedit", "<args>", "<file>"}},
        {"gedit %u", {"gedit", "<args>", "<file>"}},
        {"geany %F", {"geany", "<args>", "<file>"}},
        {"l3afpad %f", {"l3afpad", "<args>", "<file>"}},
        {"nvim-qt -- %F", {"nvim-qt", "--", "<args>", "<file>"}},
        {"ed %f --after", {"ed", "<args>", "<file>", "--after"}},
        // No file code: the file goes last, as launchers do.
        {"ed --new", {"ed", "--new", "<args>", "<file>"}},
        // One file only: a second code gives nothing.
        {"ed %f %U", {"ed", "<args>", "<file>"}},
        {"ed %%", {"ed", "%", "<args>", "<file>"}},
        {"ed 100%%x", {"ed", "100%x", "<args>", "<file>"}},
        {"ed %i %f", {"ed", "--icon", "accessories-text-editor", "<args>", "<file>"}},
        {"ed --name=%c %f", {"ed", "--name=Text Editor", "<args>", "<file>"}},
        {"ed %k %f", {"ed", "/usr/share/applications/x.desktop", "<args>", "<file>"}},
        {"ed %d %D %n %N %v %m %f", {"ed", "<args>", "<file>"}},
        {"ed x%dy %f", {"ed", "xy", "<args>", "<file>"}},
        // Unknown, unfinished or misplaced codes make the line unusable.
        {"ed %x %f", invalid},
        {"ed %", invalid},
        {"ed %f%f", invalid},
        {"ed --file=%f", invalid},
        {"ed %fx", invalid},
        {"ed x%U", invalid},
        {"ed --icon=%i", invalid},
        {"%f", invalid},
        {"%F ed", invalid},
        {"", invalid},
        {"   ", invalid},
        {"%d", invalid},
    };
    for (const auto &[exec, wanted] : cases)
        EXPECT_EQ(split(exec), wanted) << exec;
    // %i without an icon gives nothing; %c without a name an empty word.
    EXPECT_EQ(split("ed %i %f", nullptr), (word_list{"ed", "<args>", "<file>"}));
    // An empty icon counts as no icon.
    EXPECT_EQ(split("ed %i %f", ""), (word_list{"ed", "<args>", "<file>"}));
    EXPECT_EQ(split("ed %c %f", "i", nullptr), (word_list{"ed", "", "<args>", "<file>"}));
}

TEST(SplitExec, QuotingAndEscapes)
{
    const std::pair<const char *, word_list> cases[] = {
        {"ed  \t a   b  %f ", {"ed", "a", "b", "<args>", "<file>"}},
        {R"("my editor" "a b" %f)", {"my editor", "a b", "<args>", "<file>"}},
        {R"(ed "" %f)", {"ed", "", "<args>", "<file>"}},
        {R"(ed "a"b"c" %f)", {"ed", "abc", "<args>", "<file>"}},
        {R"(ed "\"\`\$\\" %f)", {"ed", "\"`$\\", "<args>", "<file>"}},
        // Inside quotes a backslash before anything else stays, and % is plain.
        {R"(ed "a\b\n" "%f" "100%")", {"ed", "a\\b\\n", "%f", "100%", "<args>", "<file>"}},
        // Outside quotes a backslash takes the next character as it is.
        {R"(ed a\ b \%f %f)", {"ed", "a b", "%f", "<args>", "<file>"}},
        {R"(ed 'a b' %f)", {"ed", "'a", "b'", "<args>", "<file>"}},
        {R"(ed "unfinished %f)", invalid},
        {R"(ed "%f)", invalid},
        // Shell characters are plain characters: nothing runs a shell.
        {R"(ed ; $(rm) * %f)", {"ed", ";", "$(rm)", "*", "<args>", "<file>"}},
    };
    for (const auto &[exec, wanted] : cases)
        EXPECT_EQ(split(exec), wanted) << exec;
}

// Flatpak's exported entries forward the file into the sandbox between @@
// (or @@u for URIs) markers; the host's arguments go before the marker.
TEST(SplitExec, FlatpakFileForwarding)
{
    // The <args> marker goes before the first @@ or @@u word, and the file's place is the code
    // between the markers; without --file-forwarding the line splits like any other.
    const std::pair<const char *, word_list> cases[] = {
        {"/usr/bin/flatpak run --file-forwarding org.gnome.gedit @@ %f @@",
         {"/usr/bin/flatpak", "run", "--file-forwarding", "org.gnome.gedit", "<args>", "@@",
          "<file>", "@@"}},
        {"flatpak run --file-forwarding org.x.Ed @@u %U @@",
         {"flatpak", "run", "--file-forwarding", "org.x.Ed", "<args>", "@@u", "<file>", "@@"}},
        {"flatpak run org.x.Ed %f", {"flatpak", "run", "org.x.Ed", "<args>", "<file>"}},
    };
    for (const auto &[exec, wanted] : cases)
        EXPECT_EQ(split(exec), wanted) << exec;
}

TEST(DesktopString, TheStringEscapes)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"(a\sb)", "a b"},
        {R"(a\nb\tc\rd)", "a\nb\tc\rd"},
        {R"(a\\b)", "a\\b"},
        {R"(a\\\\b)", "a\\\\b"},
        {R"(\$x\;y\q)", "\\$x\\;y\\q"},
        {"trailing\\", "trailing\\"},
        {"", ""},
    };
    for (const auto &[value, wanted] : cases) {
        // The value is passed with its size. The result is a new string the caller frees, and for
        // empty input it is an empty string, not null.
        char *text = desktop_string(value.data(), value.size());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text, wanted) << value;
        free(text);
    }
}

std::vector<std::string> read_text(const std::string &text, bool *terminal = nullptr)
{
    desktop_command command{};
    // The fixed path is what %k expands to in these cases.
    bool ok = read_desktop_entry(text.data(), text.size(), "/apps/x.desktop", &command);
    // terminal is copied whether or not the read succeeded.
    if (terminal)
        *terminal = command.terminal;
    std::vector<std::string> words = shown(ok, command);
    free_desktop_command(&command);
    return words;
}

TEST(ReadDesktopEntry, OnlyTheDesktopEntryGroupAndItsFirstKeys)
{
    // Keys may have blanks around the = sign, lines may end in CRLF, and localized keys such as
    // Exec[de] and comment lines are ignored. Only the first Exec of the first [Desktop Entry]
    // group counts, and other groups, Desktop Action ones included, are never read for it. The
    // value's escapes are undone before splitting, so ed\s--x gives two words, and Icon and Name
    // are unescaped the same way.
    const std::pair<std::string, word_list> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=ed %f\n", {"ed", "<args>", "<file>"}},
        {"[Desktop Entry]\nExec=ed %f\n", {"ed", "<args>", "<file>"}},
        {"# comment\n\n[Desktop Entry]\r\nExec = ed %f\r\n", {"ed", "<args>", "<file>"}},
        {"[Desktop Entry]\nExec[de]=de %f\nExec=ed %f\nExec=second %f\n",
         {"ed", "<args>", "<file>"}},
        {"[Desktop Entry]\n#Exec=commented %f\nExec=ed %f\n", {"ed", "<args>", "<file>"}},
        {"[Desktop Action new]\nExec=action %f\n[Desktop Entry]\nExec=ed %f\n",
         {"ed", "<args>", "<file>"}},
        {"[Desktop Entry]\nName=x\n[Desktop Action new]\nExec=action %f\n", invalid},
        {"[Desktop Entry]\nExec=ed %f\n[Desktop Entry]\nExec=again %f\n",
         {"ed", "<args>", "<file>"}},
        {"[Other]\nExec=other %f\n", invalid},
        {"[Desktop Entry]\nExec=ed\\s--x %f\n", {"ed", "--x", "<args>", "<file>"}},
        {"[Desktop Entry]\nExec=ed %i %c %f\nIcon=my\\sicon\nName=Nice\\tEd\n",
         {"ed", "--icon", "my icon", "Nice\tEd", "<args>", "<file>"}},
        {"[Desktop Entry]\nExec=ed %k\n", {"ed", "/apps/x.desktop", "<args>", "<file>"}},
        {"[Desktop Entry]\nExec=ed %f", {"ed", "<args>", "<file>"}},
        // Entries not to be used.
        {"[Desktop Entry]\nHidden=true\nExec=ed %f\n", invalid},
        {"[Desktop Entry]\nType=Link\nExec=ed %f\n", invalid},
        {"[Desktop Entry]\nType=Application\n", invalid},
        {"[Desktop Entry]\nExec=\n", invalid},
        {"[Desktop Entry]\nExec=ed %z\n", invalid},
        {"", invalid},
        // Entries that are.
        {"[Desktop Entry]\nHidden=false\nNoDisplay=true\nExec=ed %f\n", {"ed", "<args>", "<file>"}},
        {"[Desktop Entry]\nHidden=True\nExec=ed %f\n", {"ed", "<args>", "<file>"}},
        {std::string("[Desktop Entry]\nExec=ed %f\0more\n", 28), {"ed", "<args>", "<file>"}},
    };
    // Hidden hides only when it is exactly true, so True keeps the entry, and NoDisplay does not
    // matter. The 28 bytes of the last case are 16 for the group line, 10 for the Exec line, the
    // NUL and one more byte; nothing after the NUL joins the command.
    for (const auto &[text, wanted] : cases)
        EXPECT_EQ(read_text(text), wanted) << text;
}

TEST(ReadDesktopEntry, TerminalTrueAsksForATerminal)
{
    // Only a plain Terminal key whose value is exactly true asks for a terminal; yes and localized
    // keys do not.
    const std::pair<const char *, bool> cases[] = {
        {"Terminal=true\n", true}, {"Terminal=false\n", false},    {"", false},
        {"Terminal=yes\n", false}, {"Terminal[de]=true\n", false},
    };
    for (const auto &[line, wanted] : cases) {
        // Starting from the opposite value makes a read that never sets terminal fail the check.
        bool terminal = !wanted;
        read_text(std::string("[Desktop Entry]\nExec=vim %F\n") + line, &terminal);
        EXPECT_EQ(terminal, wanted) << line;
    }
}

// The entries as Debian's packages install them.
TEST(ReadDesktopEntry, DebiansEntries)
{
    struct entry_case {
        const char *file;
        word_list command;
        bool terminal;
    };
    // A quoted Exec word stays one word, so the emacsclient entry hands its whole script to sh -c,
    // with sh as the script's $0 and the host's arguments and the file after it.
    const entry_case cases[] = {
        {"org.gnome.gedit.desktop", {"gedit", "<args>", "<file>"}, false},
        {"org.gnome.TextEditor.desktop", {"gnome-text-editor", "<args>", "<file>"}, false},
        {"vim.desktop", {"vim", "<args>", "<file>"}, true},
        {"gvim.desktop", {"gvim", "-f", "<args>", "<file>"}, false},
        {"emacs.desktop", {"/usr/bin/emacs", "<args>", "<file>"}, false},
        {"emacs-term.desktop", {"/usr/bin/emacs", "-nw", "<args>", "<file>"}, true},
        {"emacsclient.desktop",
         {"sh", "-c",
          "if [ -n \"$*\" ]; then exec emacsclient --alternate-editor= --display=\"$DISPLAY\" "
          "\"$@\"; else exec emacsclient --alternate-editor= --create-frame; fi",
          "sh", "<args>", "<file>"},
         false},
        {"nvim-qt.desktop", {"nvim-qt", "--", "<args>", "<file>"}, false},
        {"l3afpad.desktop", {"l3afpad", "<args>", "<file>"}, false},
        {"org.kde.kate.desktop", {"kate", "-b", "<args>", "<file>"}, false},
        {"pluma.desktop", {"pluma", "<args>", "<file>"}, false},
        {"featherpad.desktop", {"featherpad", "<args>", "<file>"}, false},
        {"micro.desktop", {"micro", "<args>", "<file>"}, true},
        {"geany.desktop", {"geany", "<args>", "<file>"}, false},
        {"org.example.Editor.flatpak.desktop",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=example-editor",
          "--file-forwarding", "org.example.Editor", "<args>", "@@", "<file>", "@@"},
         false},
    };
    for (const entry_case &c : cases) {
        bool terminal = !c.terminal;
        // The command and the terminal flag come from the same read of the sample file.
        EXPECT_EQ(read_text(read_file(entries + "/" + c.file), &terminal), c.command) << c.file;
        EXPECT_EQ(terminal, c.terminal) << c.file;
    }
}

} // namespace
