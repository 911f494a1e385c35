/*
 * Writes and parses back a shell wrapper that runs the host outside the sandbox through
 * flatpak-spawn. render_wrapper and wrapped_host share exec_prefix, exec_suffix and shell_quote's
 * quoting, so wrapped_host can undo exactly what render_wrapper wrote. Changing one of these
 * constants changes both sides, and wrappers written earlier then no longer parse back.
 */
#include "flatpak_wrapper.hpp"

#include "file_access.hpp"

namespace {

// A wrapper is a few lines; a bigger file is not one of ours.
constexpr size_t largest_wrapper = size_t{64} * 1024;

constexpr const char exec_prefix[] = "exec flatpak-spawn --host --watch-bus ";
// "$@" hands the browser's arguments to the host unchanged.
constexpr const char exec_suffix[] = " \"$@\"";
constexpr const char quoted_quote[] = "'\\''";

} // namespace

const char *wrapper_mark_line()
{
    return "# Written by zuraze-host-register: starts zuraze-host outside the Flatpak sandbox.";
}

std::string shell_quote(const std::string &text)
{
    // Example: it's becomes 'it'\''s'. The quote closes, an escaped quote follows, and a new quote
    // opens; nothing else needs escaping inside single quotes.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string(quoted_quote) : std::string(1, c);
    return quoted + "'";
}

// flatpak-spawn is found on the sandbox's own PATH; --watch-bus ends the
// host's side when the browser's side goes away.
std::string render_wrapper(const std::string &host_path)
{
    return std::string("#!/bin/sh\n") + wrapper_mark_line() + "\n" + exec_prefix +
           shell_quote(host_path) + exec_suffix + "\n";
}

std::string wrapped_host(const std::string &wrapper_text)
{
    const std::string prefix = std::string(exec_prefix) + "'";
    const std::string suffix = std::string("'") + exec_suffix;
    size_t start = 0;
    // Each line in turn, including a last one with no newline. The first line that both starts
    // with the prefix and its opening quote and ends with the closing quote and the suffix wins.
    for (size_t end; start < wrapper_text.size(); start = end + 1) {
        end = wrapper_text.find('\n', start);
        if (end == std::string::npos)
            end = wrapper_text.size();
        std::string line = wrapper_text.substr(start, end - start);
        // The length test comes first so the suffix comparison never starts before the line does.
        if (line.size() < prefix.size() + suffix.size() ||
            line.compare(0, prefix.size(), prefix) != 0 ||
            line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string host = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        // Undoes shell_quote: each '\'' becomes one quote. at then steps past the inserted quote
        // so it is not searched again.
        for (size_t at = 0; (at = host.find(quoted_quote, at)) != std::string::npos; at++)
            host.replace(at, sizeof quoted_quote - 1, "'");
        return host;
    }
    return "";
}

std::string read_wrapped_host(const std::string &path)
{
    std::string text;
    std::string error;
    // An unreadable file and a file without the line both give empty, so a caller cannot tell them
    // apart.
    return read_small_file(path, largest_wrapper, &text, &error) ? wrapped_host(text) : "";
}
