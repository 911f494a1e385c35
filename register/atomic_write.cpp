/*
 * Content and mode go into a temporary file beside the target, which replaces the target by rename
 * only when every step succeeded.
 */
#include "atomic_write.hpp"

#include "whole_io.hpp"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool write_file_atomically(const std::string &target, const std::string &content, mode_t mode)
{
    const std::string temporary = target + ".tmp." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    bool written = write_fully(fd, content.data(), content.size()) && fchmod(fd, mode) == 0;
    // The close runs even after a failed write or fchmod, so the descriptor is never left open.
    written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}
