#pragma once

#include <string>

// The wrapper beside a Flatpak browser's manifest: a script that the sandbox
// runs, which starts the host outside it through flatpak-spawn.

// The wrapper for the host at host_path (made shell-safe in single quotes).
std::string render_wrapper(const std::string &host_path);

// Its comment line, by which zuraze-host-register knows its own wrappers.
const char *wrapper_mark_line();

// The host that the wrapper text starts, as render_wrapper wrote it; empty
// when the text has no such line.
std::string wrapped_host(const std::string &wrapper_text);

// The host that the wrapper file at path starts, as wrapped_host gives it;
// empty when it cannot be read.
std::string read_wrapped_host(const std::string &path);

// Quotes text for the shell: in single quotes, each single quote inside given
// as '\''.
std::string shell_quote(const std::string &text);
