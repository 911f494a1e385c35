#pragma once

#include <cstddef>

// Which editors run inside a terminal: started on their own with the null
// device for their standard streams, they show nothing and wait for keys that
// never come, so the host starts them inside a terminal emulator.

// True when the editor at editor_path, with these arguments (count of them,
// the request's and any that come with the editor), runs in a terminal: vi,
// vim, nvim, nano, micro, kak, joe, hx, vis, mcedit and their kin always;
// emacs only with -nw or --no-window-system (its -t names a terminal device
// to use); emacsclient only with -nw, -t or --tty. Known by the path's file
// name, else by its real program's (real_program.hpp); the graphical vims
// (gvim and its kin) are known too, so that the vim they lead to does not
// count. A null argument is skipped.
bool runs_in_terminal(const char *editor_path, const char *const *args, size_t count);
