/*
 * Runs programs for the install tests and records what they leave behind. run_command spawns a
 * path with an exact environment and /dev/null as input, collects both output streams through
 * pipes, then waits and folds how the child ended into one status. register_command_line builds
 * the argv for the built register tool, after any wrapper words. tree_snapshot walks a directory
 * with lstat and turns each entry into a string, so two snapshots compared as maps show whether a
 * command changed anything.
 */
#include "command.hpp"

#include "host_runner.hpp"
#include "programs.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Pointers into the strings themselves, ended by the null that argv and envp need; the strings
// must outlive the result and must not be resized while it is in use.
std::vector<char *> c_strings(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// An unopenable file, or a read error, gives what was read so far, possibly empty, rather than an
// error, so the snapshot still lists the entry.
std::string read_all(const std::string &path)
{
    std::string content;
    int fd = open(path.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    return content;
}

// Keys are relative paths that start with '/': at the top relative is "", so an entry usr gets the
// key "/usr" and its child bin "/usr/bin".
void snapshot_below(const std::string &root, const std::string &relative,
                    std::map<std::string, std::string> *entries)
{
    DIR *dir = opendir((root + relative).c_str());
    // A directory that cannot be opened adds nothing below it; its own "dir" entry was already set
    // by the caller.
    if (!dir)
        return;
    while (struct dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = relative + "/" + name;
        std::string full = root + path;
        struct stat st;
        // lstat, not stat, so a link is recorded as a link and a link to a directory is not
        // followed; an entry that vanished meanwhile is skipped.
        if (lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            (*entries)[path] = "dir";
            snapshot_below(root, path, entries);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink does not end the target with '\0', so only the n bytes it returns are used;
            // on failure the target is empty.
            ssize_t n = readlink(full.c_str(), target, sizeof target);
            (*entries)[path] = "link " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
        } else {
            char mode[8];
            // Permission, set-id and sticky bits in octal, e.g. a mode of 0755 prints as 755, so a
            // mode change alone shows as a different entry.
            snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
            (*entries)[path] = std::string("file ") + mode + " " + read_all(full);
        }
    }
    closedir(dir);
}

} // namespace

command_result run_command(const std::vector<std::string> &argv,
                           const std::vector<std::string> &env)
{
    int out[2], err[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions below place the
    // write ends on 1 and 2, and dup2 does not carry close-on-exec to the new descriptor.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);

    // Copies, because c_strings needs strings it can point into without const, and the arguments
    // are const.
    std::vector<std::string> args = argv, environment = env;
    std::vector<char *> c_args = c_strings(args), c_env = c_strings(environment);
    pid_t pid;
    // posix_spawn, not posix_spawnp, so argv[0] must already be a path; the child gets exactly env
    // and inherits no variable.
    int rc = posix_spawn(&pid, c_args[0], &actions, nullptr, c_args.data(), c_env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write ends so each pipe reaches end-of-file once the child and its
    // descendants close theirs; without this the loop below would never end.
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(out[0]);
        close(err[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(rc));
    }

    command_result result;
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    char buffer[4096];
    // Both pipes are drained together until each is closed, so a child that fills one pipe while
    // the other is being read cannot block.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        poll(fds, 2, -1);
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives 128 + its number, as a shell reports it: SIGTERM (15) gives
    // 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::vector<std::string> register_command_line(const std::vector<std::string> &args)
{
    // The wrapper's first word is resolved to a path, since run_command does not search PATH.
    std::vector<std::string> argv = wrapper_words();
    if (!argv.empty())
        argv[0] = find_program(argv[0]);
    argv.emplace_back(ZURAZE_REGISTER_COMMAND);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

std::map<std::string, std::string> tree_snapshot(const std::string &root)
{
    std::map<std::string, std::string> entries;
    snapshot_below(root, "", &entries);
    return entries;
}
