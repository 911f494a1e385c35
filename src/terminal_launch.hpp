#pragma once

#include <cstddef>

// The terminal emulator that runs a terminal editor in a window of its own
// and exits when the editor exits. Many terminals hand a new window to a
// server of theirs and return at once, which would end the edit before it
// starts; each that the host knows is run in the form that waits.

struct terminal_choice {
    char *path;              // the terminal to run, owned; null when none
    const char *const *form; // what goes between it and the command, null-terminated
    size_t form_count;
    // The terminal waits only while none of its other windows is open
    // (gnome-console's kgx); chosen only when no terminal that always waits is.
    bool waits_only_alone;
};

// True when the host runs in a graphical session: DISPLAY or WAYLAND_DISPLAY
// is set and not empty.
bool graphical_session();

// Chooses the terminal, reading TERMINAL, WAYLAND_DISPLAY and PATH:
//   1. the program that TERMINAL names, when it is set and found (a name on
//      PATH, or an absolute path);
//   2. the program behind x-terminal-emulator (Debian's alternative) found on
//      PATH: its real program, so that that terminal's form applies (a wrapper
//      such as xfce4-terminal.wrapper would drop it); a program that the host
//      has no form for (lxterm, uxterm) is run as x-terminal-emulator itself,
//      with the -e that Debian requires of every such terminal;
//   3. the first found on PATH of gnome-terminal, konsole, xfce4-terminal,
//      mate-terminal, qterminal, lxterminal, kitty, alacritty, foot,
//      terminator, urxvt, st and xterm;
//   4. kgx.
// A terminal is known by its name, else by its real program's
// (real_program.hpp). Those that never wait (tilix, urxvtc) are passed over,
// and so is foot unless WAYLAND_DISPLAY is set, since it cannot start on X11;
// kgx is put off to the last step unless TERMINAL names it. A program that
// TERMINAL names and the host has no form for gets -e. Gives path null when
// none is found, or memory runs out. Prints nothing.
terminal_choice choose_terminal();

// Frees the path and leaves choice empty.
void free_terminal_choice(terminal_choice *choice);
