#pragma once

#include <cstddef>

// Reading a desktop entry (a .desktop file) in freedesktop.org's format, for
// the command that opens a file with it.

// A command line split from an Exec= value. The file is not among the words:
// it goes in front of words[file_word] (at the end when file_word is count).
struct desktop_command {
    char **words;     // owned, null-terminated; words[0] is the program
    size_t count;     // words, the terminator not counted
    size_t file_word; // where the file goes, at least 1
    // Where arguments of the host's own go: in front of the file, or of the
    // "@@" or "@@u" that opens a Flatpak application's forwarded files.
    size_t args_word;
    bool terminal; // the entry says Terminal=true
};

// Splits an Exec= value, already unescaped as a string (desktop_string
// below), as desktop entries quote it: words separated by blanks; double
// quotes around a word, inside which a backslash escapes ", `, $ and
// itself; %f, %F, %u and %U, as a word of their own, give the place of the
// one file (a second such code is dropped; without any, the file goes last);
// %i gives --icon and icon as two words when icon is not empty, and nothing
// else; %c gives name; %k gives entry_path; %% gives %; the deprecated %d, %D,
// %n, %N, %v and %m give nothing. Gives false, with command left empty, for a
// value that cannot be used: an unknown or unfinished field code, a file
// code inside a longer word, an unfinished quote, or no program. Outside
// quotes a backslash takes the next character as it is, and inside them %
// is an ordinary character. icon, name and entry_path may be null (empty).
bool split_exec(const char *exec, const char *icon, const char *name, const char *entry_path,
                desktop_command *command);

// Reads the text of a desktop file (size bytes, which need not end in a NUL)
// found at entry_path: only its [Desktop Entry] group counts (the Exec=
// lines of [Desktop Action ...] groups are other commands), and in it the
// first of each key, its localised forms left aside. Gives false, with
// command left empty, for an entry that is not to be used: Type= other than
// Application, Hidden=true, no Exec=, or an Exec= that split_exec refuses.
// NoDisplay=true only hides an entry from menus and changes nothing here.
bool read_desktop_entry(const char *text, size_t size, const char *entry_path,
                        desktop_command *command);

// A value of type string as it stands in the file: the escapes \s, \n, \t, \r
// and a doubled backslash become a blank, a line break, a tab, a carriage
// return and one backslash; any other backslash stays. Gives a fresh string the caller frees, or
// null when memory runs out.
char *desktop_string(const char *value, size_t length);

// Frees the words and leaves command empty.
void free_desktop_command(desktop_command *command);
