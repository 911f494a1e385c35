#pragma once

// The options that keep a program in the foreground until its file is closed.
// Many editors keep one instance per session: started while a window of
// theirs is open, they hand the file to it and exit at once, which would end
// the edit before it starts; others fork into the background. The terminals
// that users request as the editor (with the terminal editor in "args") hand
// their window to a server in the same way.

// The option for the program at program_path (an absolute path, or the name
// or relative path that was found), or null when it needs none: looked up by
// the path's file name, else by the name of the real program behind it
// (real_program.hpp). The option goes right after the program, since some
// read it only there.
const char *stay_option(const char *program_path);

// True for the editors that take --wait but that the host cannot check, so it
// leaves --wait to the user: code, codium, subl, sublime and zed, by name or
// real program.
bool user_adds_wait(const char *program_path);
