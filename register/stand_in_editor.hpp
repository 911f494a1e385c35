#pragma once

#include <string>
#include <vector>

// The editor of doctor's round trip is zuraze-host-register itself, started
// by the host as PROGRAM --doctor-stand-in-editor TEXT FILE: it waits until
// the host watches the file, saves TEXT into FILE as many editors save (a new
// file renamed over it), waits for the host to send it, and exits 0. It ends
// by itself, within a second, whatever happens to the host.

// The request's "args" that make it save text.
std::vector<std::string> stand_in_editor_args(const std::string &text);

// True when argv asks for the stand-in editor.
bool is_stand_in_editor_call(int argc, char *const *argv);

// Plays the editor; gives its exit status.
int run_stand_in_editor(char *const *argv);
