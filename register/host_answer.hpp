#pragma once

#include <map>
#include <string>
#include <vector>

// How long a program has to answer -h.
constexpr int answer_seconds = 10;

// What a program printed first for -h.
struct host_answer {
    bool timed_out = false;
    int status = -1;
    std::string first_line;
    bool is_host = false; // the line is zuraze-host's help line
};

// Asks each distinct program of paths for -h, all at once, with the null
// device on its standard input; what it writes on standard error is dropped.
std::map<std::string, host_answer> ask_hosts(const std::vector<std::string> &paths);

// The one program's answer; true when it exited 0 with zuraze-host's line.
bool answers_as_host(const std::string &path, std::string *first_line);
