/*
 * read_file_snapshot opens the path once. It tells missing from failed by open's errno, and
 * read_open_file does the rest on that descriptor. The reader checks the type and the size from
 * fstat, then reads 64 KiB chunks until end of file. It checks the limit against the bytes it has
 * actually read, so a file that grows after fstat cannot go past it.
 */
#include "file_snapshot.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t chunk_size = 65536;

std::string too_large(size_t limit)
{
    constexpr size_t mebibyte = size_t{1024} * 1024;
    // A limit of 32 MiB gives "is larger than 32 MiB; not read", and 1000 gives "is larger than
    // 1000 bytes; not read". A limit of zero takes the bytes form.
    if (limit % mebibyte == 0 && limit > 0)
        return "is larger than " + std::to_string(limit / mebibyte) + " MiB; not read";
    return "is larger than " + std::to_string(limit) + " bytes; not read";
}

snapshot_result read_open_file(int fd, size_t limit, std::string &content, std::string &why)
{
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        why = std::string("cannot be read: ") + strerror(errno);
        return snapshot_result::failed;
    }
    if (!S_ISREG(status.st_mode)) {
        why = "is not a regular file";
        return snapshot_result::failed;
    }
    // A negative size is reported as too large.
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > limit) {
        why = too_large(limit);
        return snapshot_result::failed;
    }
    // The file may grow while it is read: the size is only a first guess,
    // and the limit holds for what is read.
    content.clear();
    content.reserve(static_cast<size_t>(status.st_size));
    // The chunk, 64 KiB, is on the stack.
    char chunk[chunk_size];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::string("cannot be read: ") + strerror(errno);
            return snapshot_result::failed;
        }
        if (n == 0)
            return snapshot_result::read;
        // The limit is checked before appending, so content never holds more than limit bytes.
        if (content.size() + static_cast<size_t>(n) > limit) {
            why = too_large(limit);
            return snapshot_result::failed;
        }
        content.append(chunk, static_cast<size_t>(n));
    }
}

} // namespace

snapshot_result read_file_snapshot(const std::string &path, size_t limit, std::string &content,
                                   std::string &why)
{
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR means that a component of the path is not a directory, so this is reported as
        // missing too.
        if (errno == ENOENT || errno == ENOTDIR)
            return snapshot_result::missing;
        why = std::string("cannot be read: ") + strerror(errno);
        return snapshot_result::failed;
    }
    snapshot_result result = read_open_file(fd, limit, content, why);
    // Closed whatever the result.
    close(fd);
    return result;
}
