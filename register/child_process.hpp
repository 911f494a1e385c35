#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The programs that zuraze-host-register starts (the host, flatpak), each run
// under a time limit with its output collected.

struct child_run {
    // What to run.
    std::vector<std::string> argv; // argv[0] is a path
    std::string dir;               // its working directory; empty for ours
    bool has_input = false;        // input goes to a pipe on its standard
    std::string input;             // input, which stays open until it exits;
                                   // else standard input is the null device

    // What came of it.
    bool started = false;
    pid_t pid = -1;
    std::string out, err; // what it wrote, each cut at a few MiB
    int status = -1;      // its exit status, or 128 + the signal that ended it
    bool timed_out = false;
};

// Starts each run, then waits for all of them at once, reading their output as
// it comes. A run still going after seconds is killed by its process id and
// reaped, with timed_out set. A run that cannot be started (no pipe, no
// process) is left with started false.
void run_children(const std::vector<child_run *> &runs, int seconds);

// The first executable file name in the directories of $PATH, as the shell
// finds a command; empty when there is none.
std::string find_on_path(const std::string &name);
