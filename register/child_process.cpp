#include "child_process.hpp"

#include "whole_io.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using run_clock = std::chrono::steady_clock;

// More than any answer that is looked at; the rest is read and dropped.
constexpr size_t largest_output = size_t{16} * 1024 * 1024;
// How often an exit is looked for while the run's pipes are still open, which
// a child of its own may hold after it has gone.
constexpr int exit_look_ms = 20;
constexpr size_t read_chunk = 65536;
constexpr int exec_failed = 127;
// The status that a shell gives a program that a signal ended.
constexpr int signal_status_base = 128;

struct run_pipes {
    int in = -1;  // our end of its standard input
    int out = -1; // our ends of its standard output and error
    int err = -1;
};

void close_fd(int *fd)
{
    if (*fd >= 0)
        close(*fd);
    *fd = -1;
}

[[noreturn]] void exec_child(const child_run &run, int in, int out, int err)
{
    // This program ignores SIGPIPE; the programs it starts begin as a shell
    // would start them.
    signal(SIGPIPE, SIG_DFL);
    if (!run.dir.empty() && chdir(run.dir.c_str()) != 0)
        _exit(exec_failed);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(exec_failed);
    std::vector<char *> argv;
    for (const std::string &arg : run.argv)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(exec_failed);
}

// Every descriptor is close-on-exec, so that no child keeps another's pipe.
bool start_child(child_run *run, run_pipes *pipes)
{
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    bool ready = pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0 &&
                 (run->has_input ? pipe2(in, O_CLOEXEC) == 0
                                 : (in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0);
    pid_t pid = ready ? fork() : -1;
    if (pid == 0)
        exec_child(*run, in[0], out[1], err[1]);
    close_fd(&in[0]);
    close_fd(&out[1]);
    close_fd(&err[1]);
    if (pid < 0) {
        close_fd(&in[1]);
        close_fd(&out[0]);
        close_fd(&err[0]);
        return false;
    }
    run->started = true;
    run->pid = pid;
    *pipes = {in[1], out[0], err[0]};
    fcntl(pipes->out, F_SETFL, O_NONBLOCK);
    fcntl(pipes->err, F_SETFL, O_NONBLOCK);
    // The input is small (a request), so it fits in the pipe; a child that
    // has gone already gives EPIPE, which the caller ignores as SIGPIPE.
    if (run->has_input)
        write_fully(pipes->in, run->input.data(), run->input.size());
    return true;
}

// Reads what fd has now into sink; closes fd at its end.
void drain(int *fd, std::string *sink)
{
    char buffer[read_chunk];
    while (*fd >= 0) {
        ssize_t n = read(*fd, buffer, sizeof buffer);
        if (n > 0) {
            size_t room = largest_output - std::min(largest_output, sink->size());
            sink->append(buffer, std::min(room, static_cast<size_t>(n)));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            close_fd(fd);
        } else if (errno == EAGAIN) {
            return;
        }
    }
}

int exit_status(int wait_status)
{
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                  : signal_status_base + WTERMSIG(wait_status);
}

// Once it has exited: the rest of its output, whatever children of its own
// still hold the pipes.
void finish(child_run *run, run_pipes *pipes, int wait_status)
{
    run->status = exit_status(wait_status);
    run->pid = -1;
    close_fd(&pipes->in);
    drain(&pipes->out, &run->out);
    drain(&pipes->err, &run->err);
    close_fd(&pipes->out);
    close_fd(&pipes->err);
}

void kill_and_reap(child_run *run, run_pipes *pipes)
{
    kill(run->pid, SIGKILL);
    int wait_status = 0;
    while (waitpid(run->pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    run->timed_out = true;
    finish(run, pipes, wait_status);
}

void wait_a_while(const std::vector<child_run *> &runs, std::vector<run_pipes> &pipes,
                  int timeout_ms)
{
    std::vector<pollfd> fds;
    std::vector<std::pair<int *, std::string *>> sinks;
    for (size_t i = 0; i < runs.size(); i++) {
        for (auto sink : {std::make_pair(&pipes[i].out, &runs[i]->out),
                          std::make_pair(&pipes[i].err, &runs[i]->err)}) {
            if (*sink.first < 0)
                continue;
            fds.push_back({*sink.first, POLLIN, 0});
            sinks.push_back(sink);
        }
    }
    if (poll(fds.data(), fds.size(), timeout_ms) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); i++)
        if (fds[i].revents)
            drain(sinks[i].first, sinks[i].second);
}

} // namespace

void run_children(const std::vector<child_run *> &runs, int seconds)
{
    std::vector<run_pipes> pipes(runs.size());
    for (size_t i = 0; i < runs.size(); i++)
        start_child(runs[i], &pipes[i]);
    const auto deadline = run_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        bool running = false;
        for (size_t i = 0; i < runs.size(); i++) {
            int wait_status = 0;
            if (runs[i]->pid > 0 && waitpid(runs[i]->pid, &wait_status, WNOHANG) == runs[i]->pid)
                finish(runs[i], &pipes[i], wait_status);
            running = running || runs[i]->pid > 0;
        }
        if (!running)
            return;
        if (run_clock::now() >= deadline)
            break;
        wait_a_while(runs, pipes, exit_look_ms);
    }
    for (size_t i = 0; i < runs.size(); i++)
        if (runs[i]->pid > 0)
            kill_and_reap(runs[i], &pipes[i]);
}

std::string find_on_path(const std::string &name)
{
    const char *path = getenv("PATH");
    std::string rest = path ? path : "";
    for (size_t colon; !rest.empty();
         rest.erase(0, colon == std::string::npos ? colon : colon + 1)) {
        colon = rest.find(':');
        std::string dir = rest.substr(0, colon);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}
