/*
 * Tests choose_terminal, which picks a terminal emulator and the words that make it wait for the
 * command, and also tests graphical_session. choose_in builds a world in a scratch directory:
 * executable stubs in bin/, symlinks, and PATH, DISPLAY, WAYLAND_DISPLAY and TERMINAL set around
 * one call. chosen flattens the result into the path, the form's words and an "alone" marker, so
 * each case compares a single vector. The cases show the order of the decision: TERMINAL, then
 * x-terminal-emulator, then a fixed list, with kgx taken only when nothing else is found.
 */
#include "terminal_launch.hpp"

#include "scoped_env.hpp"
#include "scratch_dir.hpp"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What choose_terminal gave: the path (below the fixture's bin/ when it is
// there), the form, and "alone" for a terminal that waits only alone.
std::vector<std::string> chosen(const std::string &bin)
{
    terminal_choice choice = choose_terminal();
    std::vector<std::string> shown;
    if (!choice.path)
        return shown;
    std::string path = choice.path;
    // A path under bin/ is shown by its name alone; any other path, such as an absolute TERMINAL,
    // stays whole.
    shown.push_back(path.rfind(bin + "/", 0) == 0 ? path.substr(bin.size() + 1) : path);
    for (size_t i = 0; i < choice.form_count; i++)
        shown.emplace_back(choice.form[i]);
    // After form_count words the form must end with a null entry.
    EXPECT_EQ(choice.form[choice.form_count], nullptr);
    if (choice.waits_only_alone)
        shown.emplace_back("alone");
    free_terminal_choice(&choice);
    // free_terminal_choice must null the path, which is checked after the call.
    EXPECT_EQ(choice.path, nullptr);
    return shown;
}

struct world {
    std::vector<std::string> programs; // in bin/, executable
    // bin/NAME -> TARGET links; TARGET relative to bin/ (an alternative
    // through alternatives/ when NAME is x-terminal-emulator)
    std::vector<std::pair<std::string, std::string>> links;
    const char *terminal = nullptr; // TERMINAL
    const char *wayland = nullptr;  // WAYLAND_DISPLAY
};

world only(std::vector<std::string> programs)
{
    world w;
    w.programs = std::move(programs);
    return w;
}

std::vector<std::string> choose_in(const world &w)
{
    // Each call gets its own scratch directory, so no two worlds share files.
    scratch_dir dir;
    std::string bin = dir.make_dir("bin");
    std::string alternatives = dir.make_dir("alternatives");
    for (const std::string &name : w.programs)
        dir.write_file("bin/" + name, "#!/bin/sh\n", 0755);
    for (const auto &[name, target] : w.links) {
        std::string link = bin + "/" + name;
        // Builds the two-step chain bin/x-terminal-emulator -> alternatives/x-terminal-emulator ->
        // bin/TARGET, the last link with an absolute target.
        if (name == "x-terminal-emulator") {
            std::string choice = alternatives + "/" + name;
            EXPECT_EQ(symlink((bin + "/" + target).c_str(), choice.c_str()), 0);
            EXPECT_EQ(symlink(choice.c_str(), link.c_str()), 0);
        } else {
            EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0);
        }
    }
    scoped_env path("PATH", bin);
    // DISPLAY is always set, so every world is an X11 session; a null value for the other
    // variables leaves them unset.
    scoped_env display("DISPLAY", ":7");
    scoped_env wayland("WAYLAND_DISPLAY", w.wayland);
    scoped_env terminal("TERMINAL", w.terminal);
    return chosen(bin);
}

using choice = std::vector<std::string>;

// Each terminal's form, by the fixed list.
TEST(ChooseTerminal, EachTerminalWithTheFormThatWaits)
{
    // An empty choice means the terminal is never taken even when it is the only one: tilix,
    // urxvtc, lxterm and x-terminal, and foot without Wayland. kgx is taken, but with the "alone"
    // mark.
    const std::pair<const char *, choice> cases[] = {
        {"gnome-terminal", {"gnome-terminal", "--wait", "--"}},
        {"konsole", {"konsole", "--separate", "-e"}},
        {"xfce4-terminal", {"xfce4-terminal", "--disable-server", "-x"}},
        {"mate-terminal", {"mate-terminal", "--disable-factory", "-x"}},
        {"qterminal", {"qterminal", "-e"}},
        {"lxterminal", {"lxterminal", "--no-remote", "-e"}},
        {"kitty", {"kitty"}},
        {"alacritty", {"alacritty", "-e"}},
        {"terminator", {"terminator", "-u", "-x"}},
        {"urxvt", {"urxvt", "-e"}},
        {"st", {"st", "-e"}},
        {"xterm", {"xterm", "-e"}},
        {"kgx", {"kgx", "--", "alone"}},
        {"tilix", {}},
        {"urxvtc", {}},
        {"foot", {}},
        {"lxterm", {}},
        {"x-terminal", {}},
    };
    for (const auto &[name, wanted] : cases)
        EXPECT_EQ(choose_in(only({name})), wanted) << name;
    world wayland = only({"foot"});
    wayland.wayland = "wayland-0";
    EXPECT_EQ(choose_in(wayland), (choice{"foot"}));
}

TEST(ChooseTerminal, TheFixedListInItsOrder)
{
    const std::vector<std::string> order = {
        "gnome-terminal", "konsole",   "xfce4-terminal", "mate-terminal", "qterminal", "lxterminal",
        "kitty",          "alacritty", "terminator",     "urxvt",         "st",        "xterm"};
    for (size_t i = 0; i < order.size(); i++) {
        world w;
        // Each round drops the names ahead of position i, so order[i] must beat everything after
        // it, as well as kgx and tilix.
        w.programs.assign(order.begin() + static_cast<long>(i), order.end());
        w.programs.emplace_back("kgx");
        w.programs.emplace_back("tilix");
        EXPECT_EQ(choose_in(w).at(0), order[i]) << i;
    }
    // foot comes before terminator on Wayland, and is passed over on X11.
    world w = only({"foot", "terminator", "xterm"});
    EXPECT_EQ(choose_in(w).at(0), "terminator");
    w.wayland = "wayland-0";
    EXPECT_EQ(choose_in(w).at(0), "foot");
    // kgx only when nothing that always waits is there.
    EXPECT_EQ(choose_in(only({"kgx", "xterm"})).at(0), "xterm");
}

TEST(ChooseTerminal, TerminalNamesTheUsersOwn)
{
    struct terminal_case {
        world w;
        choice wanted;
    };
    // A TERMINAL that names a program present in bin/ but unknown gets -e. A link such as rxvt is
    // followed to its target's form. A name containing a space is kept whole.
    const terminal_case cases[] = {
        {{{"xterm", "konsole"}, {}, "konsole"}, {"konsole", "--separate", "-e"}},
        {{{"xterm", "sakura"}, {}, "sakura"}, {"sakura", "-e"}},
        {{{"xterm", "kgx"}, {}, "kgx"}, {"kgx", "--", "alone"}},
        {{{"xterm", "urxvt"}, {{"rxvt", "urxvt"}}, "rxvt"}, {"urxvt", "-e"}},
        // Not found, never waits, or not on X11: the next step decides.
        {{{"xterm"}, {}, "konsole"}, {"xterm", "-e"}},
        {{{"xterm", "tilix"}, {}, "tilix"}, {"xterm", "-e"}},
        {{{"xterm", "foot"}, {}, "foot"}, {"xterm", "-e"}},
        {{{"xterm"}, {}, ""}, {"xterm", "-e"}},
        {{{"xterm", "my terminal"}, {}, "my terminal"}, {"my terminal", "-e"}},
    };
    for (const terminal_case &c : cases)
        EXPECT_EQ(choose_in(c.w), c.wanted) << c.w.terminal;

    // An absolute path, as it is.
    scratch_dir dir;
    std::string own = dir.write_file("my-term", "", 0755);
    world absolute = only({"xterm"});
    absolute.terminal = own.c_str();
    EXPECT_EQ(choose_in(absolute), (choice{own, "-e"}));
    std::string missing = dir.path() + "/missing";
    absolute.terminal = missing.c_str();
    // A missing absolute path falls through to the fixed list.
    EXPECT_EQ(choose_in(absolute), (choice{"xterm", "-e"}));
}

// Debian's x-terminal-emulator: the real program with its own form, past a
// wrapper; an unknown one as the alternative, with -e.
TEST(ChooseTerminal, XTerminalEmulatorByItsRealProgram)
{
    struct alternative_case {
        std::vector<std::string> programs;
        std::string target;
        choice wanted;
    };
    // A .wrapper target is replaced by the program of the same name without .wrapper when that
    // program is in bin/, and that program gets its own form. lxterm and uxterm are unknown, so
    // the alternative itself runs with -e, ahead of konsole from the fixed list.
    const alternative_case cases[] = {
        {{"terminator", "xterm"}, "terminator", {"terminator", "-u", "-x"}},
        {{"konsole", "xterm"}, "konsole", {"konsole", "--separate", "-e"}},
        {{"xfce4-terminal.wrapper", "xfce4-terminal", "xterm"},
         "xfce4-terminal.wrapper",
         {"xfce4-terminal", "--disable-server", "-x"}},
        {{"gnome-terminal.wrapper", "gnome-terminal", "xterm"},
         "gnome-terminal.wrapper",
         {"gnome-terminal", "--wait", "--"}},
        {{"mate-terminal.wrapper", "mate-terminal", "xterm"},
         "mate-terminal.wrapper",
         {"mate-terminal", "--disable-factory", "-x"}},
        {{"lxterm", "xterm", "konsole"}, "lxterm", {"x-terminal-emulator", "-e"}},
        {{"uxterm", "xterm"}, "uxterm", {"x-terminal-emulator", "-e"}},
        // A wrapper whose program is not beside it is run as the alternative.
        {{"odd-terminal.wrapper", "xterm"}, "odd-terminal.wrapper", {"x-terminal-emulator", "-e"}},
        // Never waits, or not here: the fixed list.
        {{"tilix", "konsole"}, "tilix", {"konsole", "--separate", "-e"}},
        {{"foot", "konsole"}, "foot", {"konsole", "--separate", "-e"}},
        // kgx: put off while another terminal is there, else taken.
        {{"kgx", "xterm"}, "kgx", {"xterm", "-e"}},
        {{"kgx"}, "kgx", {"kgx", "--", "alone"}},
    };
    for (const alternative_case &c : cases) {
        world w{c.programs, {{"x-terminal-emulator", c.target}}};
        EXPECT_EQ(choose_in(w), c.wanted) << c.target;
    }
    // TERMINAL comes first.
    world w{{"konsole", "terminator"}, {{"x-terminal-emulator", "terminator"}}, "konsole"};
    EXPECT_EQ(choose_in(w).at(0), "konsole");
}

TEST(ChooseTerminal, NoneWhenNoTerminalIsFound)
{
    // Only terminals that never wait, or no programs at all, give an empty choice.
    EXPECT_EQ(choose_in(only({"gedit", "tilix", "urxvtc"})), choice{});
    EXPECT_EQ(choose_in(only({})), choice{});
    // With PATH unset, even a name in TERMINAL finds nothing.
    scoped_env path("PATH", nullptr);
    scoped_env terminal("TERMINAL", "xterm");
    terminal_choice none = choose_terminal();
    EXPECT_EQ(none.path, nullptr);
}

TEST(GraphicalSession, DisplayOrWaylandDisplaySetAndNotEmpty)
{
    // An empty variable counts as unset, and one non-empty variable is enough for a graphical
    // session.
    const struct {
        const char *display;
        const char *wayland;
        bool graphical;
    } cases[] = {
        {":0", nullptr, true}, {nullptr, "wayland-0", true}, {":0", "wayland-0", true},
        {"", "", false},       {nullptr, nullptr, false},    {"", "wayland-1", true},
    };
    for (const auto &c : cases) {
        scoped_env display("DISPLAY", c.display);
        scoped_env wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(graphical_session(), c.graphical)
            << (c.display ? c.display : "unset") << " " << (c.wayland ? c.wayland : "unset");
    }
}

} // namespace
