/*
 * Answers questions about paths by thin calls to stat, lstat and access; a failed call counts as
 * "no". read_small_file checks the type and size of the file it has opened with fstat on the same
 * descriptor, then reads exactly that many bytes.
 */
#include "file_access.hpp"

#include "whole_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool path_present(const std::string &path)
{
    struct stat st;
    // lstat does not follow the last link, so a dangling symbolic link still counts as present.
    return lstat(path.c_str(), &st) == 0;
}

bool path_resolves(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_executable(const std::string &path)
{
    // access checks with the real user and group IDs, not the effective ones.
    return access(path.c_str(), X_OK) == 0;
}

bool read_small_file(const std::string &path, size_t max_size, std::string *content,
                     std::string *error)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + strerror(errno);
        return false;
    }
    struct stat st;
    bool read = false;
    // fstat on the open descriptor, so the type and size checked belong to the very file that is
    // read.
    if (fstat(fd, &st) != 0) {
        *error = "cannot read " + path + ": " + strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = path + " is not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > max_size) {
        *error = path + " is larger than " + std::to_string(max_size) + " bytes";
    } else {
        // The buffer is sized to the file beforehand. Bytes added while the file is read are not
        // read, and a file that shrinks gives "cut short".
        content->assign(static_cast<size_t>(st.st_size), '\0');
        // errno is cleared so that a short read with no error can be told apart from a failed one.
        errno = 0;
        read = read_fully(fd, content->data(), content->size(), interrupted_read::is_retried);
        if (!read)
            *error = errno ? "cannot read " + path + ": " + strerror(errno)
                           : path + " was cut short while it was read";
    }
    // Once open has succeeded, the descriptor is closed on every path.
    close(fd);
    return read;
}

std::string directory_of(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/etc" gives "/", "a/b" gives "a", "a/b/" gives "a/b", and "name" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}
