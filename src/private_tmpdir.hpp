#pragma once

// pluma has no option to wait: it finds the instance already running through
// a socket in $TMPDIR and hands the file to it. Started with a TMPDIR of its
// own, a fresh directory beside the temporary file, it finds none, runs its
// own window and stays until that window closes.

// True for pluma, by the file name of program_path or of its real program.
bool needs_private_tmpdir(const char *program_path);

// Makes a fresh directory, readable and writable by its owner only, in dir
// (the temporary file's directory), named zuraze_tmpdir_ and six unique
// characters. Gives its path, which the caller frees, or null after "Failed to
// create the editor's private TMPDIR: reason".
char *make_private_tmpdir(const char *dir);

// The host's environment with TMPDIR set to tmpdir, for the editor alone: a
// null-terminated array, released with one free, whose entries point into
// the environment and into the array's own block. Null after "malloc: reason".
char **environment_with_tmpdir(const char *tmpdir);

// Removes the directory at path with everything in it (pluma leaves its
// socket behind when it is killed), without following symbolic links.
// Reports a failure as "Failed to remove the editor's private TMPDIR path:
// reason". Does nothing for null.
void remove_private_tmpdir(const char *path);
