/*
 * Finds this program's absolute path from argv[0] by trying, in order, a path containing a slash,
 * a bare name found on $PATH, and the system's link to the running executable.
 */
#include "program_location.hpp"

#include "child_process.hpp"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string current_directory()
{
    // $PWD keeps the links that the user went through, as the shell shows it.
    const char *pwd = getenv("PWD");
    struct stat named;
    struct stat here;
    // $PWD is used only when it is absolute and has the same device and inode as ".", so a stale
    // value falls back to getcwd. If getcwd fails, the directory is taken as "/".
    if (pwd && pwd[0] == '/' && stat(pwd, &named) == 0 && stat(".", &here) == 0 &&
        named.st_dev == here.st_dev && named.st_ino == here.st_ino)
        return pwd;
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

std::string self_from_system()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the string is built from n bytes. The second link is tried
    // when the first gives nothing.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0)
        return std::string(buffer, static_cast<size_t>(n));
    n = readlink("/proc/curproc/file", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

} // namespace

std::string absolute_path(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string relative = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
    std::string dir = current_directory();
    // Joins with exactly one slash, so "./bin/x" under /home/u gives /home/u/bin/x.
    return dir + (dir.back() == '/' ? "" : "/") + relative;
}

std::string program_path(const char *argv0)
{
    std::string name = argv0 ? argv0 : "";
    if (name.find('/') != std::string::npos)
        return absolute_path(name);
    std::string found = name.empty() ? "" : find_on_path(name);
    if (!found.empty())
        return absolute_path(found);
    return self_from_system();
}
