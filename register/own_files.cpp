#include "own_files.hpp"

#include "file_access.hpp"
#include "flatpak_wrapper.hpp"
#include "manifest_document.hpp"

namespace {

// Its manifests and wrappers are a few hundred bytes; a bigger file is not one.
constexpr size_t largest_own_file = size_t{64} * 1024;

bool has_line(const std::string &text, const std::string &line)
{
    return ("\n" + text + "\n").find("\n" + line + "\n") != std::string::npos;
}

} // namespace

bool is_own_file(const std::string &path)
{
    std::string text;
    std::string error;
    if (!is_regular_file(path) || !read_small_file(path, largest_own_file, &text, &error))
        return false;
    return has_line(text, manifest_mark_line()) || has_line(text, wrapper_mark_line());
}
