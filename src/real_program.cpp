#include "real_program.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr const char *debian_suffixes[] = {".basic", ".tiny",   ".gtk3",   ".nox",
                                           ".motif", ".athena", ".wrapper"};

constexpr char wrapper_suffix[] = ".wrapper";

// The length of name without its Debian suffix, or its whole length.
size_t length_without_suffix(const char *name)
{
    size_t length = strlen(name);
    for (const char *suffix : debian_suffixes) {
        size_t suffix_length = strlen(suffix);
        if (length > suffix_length && strcmp(name + length - suffix_length, suffix) == 0)
            return length - suffix_length;
    }
    return length;
}

// Copies length bytes of text and a NUL into buffer, if they fit.
bool copy_bounded(char *buffer, size_t size, const char *text, size_t length)
{
    if (length >= size)
        return false;
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

} // namespace

const char *file_name_of(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool real_program_name(const char *path, char *name, size_t size)
{
    char resolved[PATH_MAX];
    if (!realpath(path, resolved))
        return false;
    const char *real_name = file_name_of(resolved);
    return copy_bounded(name, size, real_name, length_without_suffix(real_name));
}

bool real_program_path(const char *path, char *resolved, size_t size)
{
    char real[PATH_MAX];
    if (!realpath(path, real))
        return false;
    // Only a wrapper is passed by: vim.gtk3 is itself the program, and the
    // vim beside it is a link that leads anywhere.
    size_t length = strlen(real);
    size_t suffix_length = sizeof wrapper_suffix - 1;
    const char *name = file_name_of(real);
    if (strlen(name) > suffix_length &&
        strcmp(real + length - suffix_length, wrapper_suffix) == 0) {
        real[length - suffix_length] = '\0';
        if (access(real, F_OK) != 0)
            real[length - suffix_length] = '.';
    }
    return copy_bounded(resolved, size, real, strlen(real));
}
