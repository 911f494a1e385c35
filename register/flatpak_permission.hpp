#pragma once

#include <string>

// Whether the Flatpak app may talk to org.freedesktop.Flatpak, the service
// behind flatpak-spawn --host: as `flatpak info --show-permissions` shows it
// (when flatpak is on PATH; it has answer_seconds), or else as the user's or
// the system's override files for the app, or for every app, say.
bool flatpak_spawn_allowed(const std::string &app);

// The command that gives the app that permission.
std::string flatpak_grant_command(const std::string &app);
