#include "desktop_default_editor.hpp"

#include "editor_lookup.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves its declaration to the program; glibc's unistd.h has one.
#ifndef __GLIBC__
extern char **environ;
#endif

namespace {

constexpr long answer_limit_ms = 3000;
constexpr long ms_per_second = 1000;
constexpr long ns_per_ms = 1000000;
constexpr useconds_t reap_interval_us = 10000;
constexpr size_t longest_answer = 4096;
constexpr size_t read_chunk = 512;
constexpr size_t largest_entry = 1 << 20;
// A desktop-file ID's '-' may stand for a '/': every way of reading them is
// tried for up to this many dashes, and none beyond.
constexpr size_t most_dashes_read_as_slashes = 8;
constexpr char applications[] = "/applications";

long now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * ms_per_second + now.tv_nsec / ns_per_ms;
}

// Starts xdg-mime with its standard output on the pipe's write end. Gives its
// process ID, or -1.
pid_t start_query(const char *program, int output)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    pid_t pid = -1;
    // Its own process group, so that the shell script and whatever it started
    // end together when it must be ended.
    if (posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP) == 0 &&
        posix_spawnattr_setpgroup(&attributes, 0) == 0) {
        char *const argv[] = {const_cast<char *>(program), const_cast<char *>("query"),
                              const_cast<char *>("default"), const_cast<char *>("text/plain"),
                              nullptr};
        if (posix_spawn(&pid, program, &actions, &attributes, argv, environ) != 0)
            pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Reads what fd gives until its end or the deadline; gives false at the
// deadline.
bool read_until(int fd, long deadline, char *answer, size_t *length)
{
    for (;;) {
        long left = deadline - now_ms();
        if (left <= 0)
            return false;
        pollfd ready = {fd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return false;
        if (polled < 0)
            return true;
        char buffer[read_chunk];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return true;
        size_t got = static_cast<size_t>(n);
        size_t room = longest_answer - *length;
        memcpy(answer + *length, buffer, got < room ? got : room);
        *length += got < room ? got : room;
    }
}

// Waits for pid until the deadline; gives whether it exited with status 0.
// Past the deadline, ends its group and reaps it.
bool exited_cleanly(pid_t pid, long deadline)
{
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR)
            return false;
        if (now_ms() >= deadline)
            break;
        usleep(reap_interval_us);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// The first line of answer, blanks around it left out, as a fresh string.
char *first_line(const char *answer, size_t length)
{
    const char *end = static_cast<const char *>(memchr(answer, '\n', length));
    size_t line = end ? static_cast<size_t>(end - answer) : length;
    size_t start = 0;
    while (start < line && (answer[start] == ' ' || answer[start] == '\t'))
        start++;
    while (line > start &&
           (answer[line - 1] == ' ' || answer[line - 1] == '\t' || answer[line - 1] == '\r'))
        line--;
    return line > start ? strndup(answer + start, line - start) : nullptr;
}

bool is_regular_file(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

size_t bits_set(size_t mask)
{
    size_t count = 0;
    for (; mask != 0; mask >>= 1)
        count += mask & 1;
    return count;
}

// The file below dir whose desktop-file ID is id: dir/id, or with some of
// id's dashes read as slashes (kde-kwrite.desktop as kde/kwrite.desktop),
// the fewest first. Gives a fresh path, or null.
char *find_below(const char *dir, const char *id)
{
    size_t dir_length = strlen(dir);
    size_t size = dir_length + 1 + strlen(id) + 1;
    char *path = static_cast<char *>(malloc(size));
    if (!path)
        return nullptr;
    snprintf(path, size, "%s/%s", dir, id);
    char *name = path + dir_length + 1;
    size_t dashes[most_dashes_read_as_slashes];
    size_t dash_count = 0;
    for (size_t i = 0; name[i] != '\0' && dash_count < most_dashes_read_as_slashes; i++)
        if (name[i] == '-' && i > 0 && name[i - 1] != '-')
            dashes[dash_count++] = i;
    // Each choice of dashes is a bit mask, in the order of their count.
    size_t choices = static_cast<size_t>(1) << dash_count;
    for (size_t slashes = 0; slashes <= dash_count; slashes++) {
        for (size_t mask = 0; mask < choices; mask++) {
            if (bits_set(mask) != slashes)
                continue;
            for (size_t d = 0; d < dash_count; d++)
                name[dashes[d]] = (mask >> d) & 1 ? '/' : '-';
            if (is_regular_file(path))
                return path;
        }
    }
    free(path);
    return nullptr;
}

char *find_in_data_dir(const char *data_dir, size_t length, const char *id)
{
    if (length == 0 || data_dir[0] != '/')
        return nullptr;
    size_t size = length + sizeof applications;
    char *dir = static_cast<char *>(malloc(size));
    if (!dir)
        return nullptr;
    snprintf(dir, size, "%.*s%s", static_cast<int>(length), data_dir, applications);
    char *found = find_below(dir, id);
    free(dir);
    return found;
}

char *find_in_data_home(const char *id)
{
    const char *home = getenv("XDG_DATA_HOME");
    if (home && home[0] != '\0')
        return find_in_data_dir(home, strlen(home), id);
    const char *user_home = getenv("HOME");
    if (!user_home || user_home[0] != '/')
        return nullptr;
    size_t size = strlen(user_home) + sizeof "/.local/share";
    char *data_home = static_cast<char *>(malloc(size));
    if (!data_home)
        return nullptr;
    snprintf(data_home, size, "%s/.local/share", user_home);
    char *found = find_in_data_dir(data_home, strlen(data_home), id);
    free(data_home);
    return found;
}

// Reads the whole file at path, up to largest_entry bytes; null when it
// cannot be read or is larger.
char *read_entry(const char *path, size_t *size)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    char *text = static_cast<char *>(malloc(largest_entry + 1));
    size_t length = 0;
    while (text && length <= largest_entry) {
        ssize_t n = read(fd, text + length, largest_entry + 1 - length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                free(text);
                text = nullptr;
            }
            break;
        }
        length += static_cast<size_t>(n);
    }
    close(fd);
    if (text && length > largest_entry) {
        free(text);
        text = nullptr;
    }
    *size = length;
    return text;
}

} // namespace

char *query_default_text_editor()
{
    char *program = find_program_on_path("xdg-mime");
    if (!program)
        return nullptr;
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
        free(program);
        return nullptr;
    }
    long deadline = now_ms() + answer_limit_ms;
    pid_t pid = start_query(program, pipe_ends[1]);
    free(program);
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        return nullptr;
    }
    char answer[longest_answer] = {};
    size_t length = 0;
    bool ended = read_until(pipe_ends[0], deadline, answer, &length);
    close(pipe_ends[0]);
    bool clean = exited_cleanly(pid, ended ? deadline : now_ms());
    return clean ? first_line(answer, length) : nullptr;
}

char *find_desktop_file(const char *id)
{
    if (id[0] == '\0' || strchr(id, '/'))
        return nullptr;
    char *found = find_in_data_home(id);
    if (found)
        return found;
    const char *dirs = getenv("XDG_DATA_DIRS");
    if (!dirs || dirs[0] == '\0')
        dirs = "/usr/local/share/:/usr/share/";
    for (const char *dir = dirs; !found; dir++) {
        const char *colon = strchr(dir, ':');
        size_t length = colon ? static_cast<size_t>(colon - dir) : strlen(dir);
        while (length > 1 && dir[length - 1] == '/')
            length--;
        found = find_in_data_dir(dir, length, id);
        if (!colon)
            break;
        dir = colon;
    }
    return found;
}

bool desktop_default_editor(desktop_command *command)
{
    *command = desktop_command{};
    char *id = query_default_text_editor();
    char *path = id ? find_desktop_file(id) : nullptr;
    free(id);
    size_t size = 0;
    char *text = path ? read_entry(path, &size) : nullptr;
    bool read = text && read_desktop_entry(text, size, path, command);
    free(text);
    free(path);
    if (!read)
        return false;
    char *program = find_program_on_path(command->words[0]);
    if (!program) {
        free_desktop_command(command);
        return false;
    }
    free(command->words[0]);
    command->words[0] = program;
    return true;
}
