/*
 * Builds the text that explains why no editor was found, with one clause for each place the host
 * looks, in the host's order: the default names on PATH, then VISUAL, then EDITOR, then the
 * desktop's default from xdg-mime. Each helper reads the environment or runs its lookup again at
 * the time of the call, so the text shows this process's environment as it is now.
 */
#include "editors_tried.hpp"

#include "desktop_default_editor.hpp"
#include "editor_lookup.hpp"

#include <cstdlib>
#include <cstring>

namespace {

// The names of default_editors in table order, with one space between them; an empty table gives
// an empty string.
std::string default_names()
{
    std::string names;
    for (const editor_name &editor : default_editors)
        names += (names.empty() ? "" : " ") + std::string(editor.name);
    return names;
}

std::string variable_tried(const char *variable)
{
    const char *value = getenv(variable);
    if (!value || !*value)
        return std::string(variable) + " is not set";
    const std::string text = value;
    // Only the first word of the value is named. For VISUAL="  vim -f" the result is "VISUAL names
    // vim, which is not found", and a value of only blanks gives "names no program". Nothing here
    // searches PATH; the wording assumes the host has already failed to find the program.
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string(variable) + " names no program";
    // With no blank after the word, find_first_of gives npos and the length is huge, and substr
    // stops at the end of the string.
    const std::string program = text.substr(start, text.find_first_of(" \t", start) - start);
    return std::string(variable) + " names " + program + ", which is not found";
}

// Each step of desktop_default_editor, up to the one that failed.
std::string desktop_default_tried()
{
    // Here it only matters whether xdg-mime is found, so the path is released at once.
    char *xdg_mime = find_program_on_path("xdg-mime");
    free(xdg_mime);
    if (!xdg_mime)
        return "xdg-mime, which names the desktop's default text editor, is not on PATH";
    // This runs xdg-mime, as the host does. The id it returns is owned here and freed at the end.
    char *id = query_default_text_editor();
    if (!id)
        return "xdg-mime names no default text editor";
    char *file = find_desktop_file(id);
    std::string tried =
        "xdg-mime names " + std::string(id) + " as the desktop's default text editor";
    // When the desktop file is found, the failure came after it: the file could not be used, or
    // its program is missing.
    if (file)
        tried += ", but " + std::string(file) + " cannot be used or its program is not on PATH";
    else
        tried += ", which is in no applications directory of XDG_DATA_HOME or XDG_DATA_DIRS";
    free(file);
    free(id);
    return tried;
}

} // namespace

// With an empty request the text is "none of A B is on PATH (...)", and with a request it is
// "neither X nor any of A B ...". An unset PATH shows as empty parentheses.
std::string editors_tried(const std::string &requested)
{
    const char *path = getenv("PATH");
    std::string tried = requested.empty()
                            ? "none of " + default_names()
                            : "neither " + requested + " nor any of " + default_names();
    tried += " is on PATH (" + std::string(path ? path : "") + ")";
    tried += "; " + variable_tried("VISUAL") + "; " + variable_tried("EDITOR");
    return tried + "; " + desktop_default_tried();
}
