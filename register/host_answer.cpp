/*
 * Runs programs with -h all at once and turns each one's first output line, status and timeout
 * into a host_answer, keyed by path. answers_as_host is the one-path form.
 */
#include "host_answer.hpp"

#include "child_process.hpp"
#include "command_line.hpp"

#include <cstring>

std::map<std::string, host_answer> ask_hosts(const std::vector<std::string> &paths)
{
    // The map turns duplicate paths into one run, and its nodes never move, so the pointers in
    // started stay valid while the children run.
    std::map<std::string, child_run> runs;
    for (const std::string &path : paths)
        runs[path].argv = {path, "-h"};
    std::vector<child_run *> started;
    started.reserve(runs.size());
    for (auto &entry : runs)
        started.push_back(&entry.second);
    run_children(started, answer_seconds);

    std::map<std::string, host_answer> answers;
    for (const auto &entry : runs) {
        host_answer &answer = answers[entry.first];
        const child_run &run = entry.second;
        answer.timed_out = run.timed_out;
        answer.status = run.status;
        // With no newline, find gives npos and the whole output is taken. is_host compares only
        // the start, so words after help_line_start still count.
        answer.first_line = run.out.substr(0, run.out.find('\n'));
        answer.is_host =
            answer.first_line.compare(0, strlen(help_line_start), help_line_start) == 0;
    }
    return answers;
}

bool answers_as_host(const std::string &path, std::string *first_line)
{
    host_answer answer = ask_hosts({path})[path];
    *first_line = answer.first_line;
    // All three must hold: a program printing the help line but exiting nonzero is refused.
    return !answer.timed_out && answer.status == 0 && answer.is_host;
}
