#pragma once

#include <climits>
#include <cstddef>

// Debian reaches many programs through links: its alternatives (vi, editor,
// x-terminal-emulator, gnome-text-editor while only gedit is installed) and
// a package's other names (rxvt for urxvt, fpad for featherpad). The rules
// that pick options for a program look first at the name that was used and,
// when they do not know it, at the real program behind it.

// What follows the last '/' of path, or path itself.
const char *file_name_of(const char *path);

// The name of the real program behind path: path's symbolic links followed
// to the end, the file name of the target, with one of Debian's suffixes for
// a program's builds or wrappers dropped (.basic, .tiny, .gtk3, .nox, .motif,
// .athena, .wrapper): /usr/bin/vi, a link to /usr/bin/vim.gtk3, gives vim.
// Writes it into name, which has size bytes, and gives true; gives false when
// path does not resolve (it does not exist, or its links loop) or the name
// does not fit. Prints nothing.
bool real_program_name(const char *path, char *name, size_t size);

// The real program's path: path with its links followed, and, when it is a
// wrapper (its name ends in .wrapper), the wrapped program if a file of that
// name without the suffix exists beside it (/usr/bin/xfce4-terminal.wrapper
// gives /usr/bin/xfce4-terminal). Writes it into resolved, which has size bytes,
// and gives true; false as real_program_name does.
bool real_program_path(const char *path, char *resolved, size_t size);

// What rule_for gives for the name that path was found by or, when that
// gives nothing (null, false), for its real program's name: how every rule
// for a program looks it up. rule_for takes a name and gives a pointer or a
// bool.
template <typename Lookup>
auto by_name_or_real_program(const char *path, Lookup rule_for)
{
    auto rule = rule_for(file_name_of(path));
    char real[NAME_MAX + 1];
    if (!rule && real_program_name(path, real, sizeof real))
        rule = rule_for(real);
    return rule;
}
