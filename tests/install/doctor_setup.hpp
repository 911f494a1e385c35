#pragma once

#include "command.hpp"
#include "fake_tools.hpp"
#include "scratch_dir.hpp"
#include "text_lines.hpp"

#include <string>
#include <vector>

// What the tests of doctor share: a fake home, the Flatpak stand-ins, and a
// PATH on which the first default editor is a stand-in gvim.

inline const std::string host = ZURAZE_HOST_PATH;
inline const std::string file_name = std::string(ZURAZE_MANIFEST_NAME) + ".json";
// A program that answers -h as the host does, and does nothing else.
inline const std::string help_script = "#!/bin/sh\n"
                                       "case $1 in -h) echo 'Native Messaging Host for the Zuraze "
                                       "Browser Extension <x>'; exit 0 ;; esac\n";

struct doctor_setup {
    scratch_dir home;
    fake_flatpak tools;
    scratch_dir programs;
    std::string editors = programs.make_dir("editors");
    std::string path;
    std::vector<std::string> env; // more of the command's environment, NAME=VALUE

    doctor_setup();

    // Runs the built zuraze-host-register with args, HOME, PATH and env.
    command_result run(const std::vector<std::string> &args) const;

    std::string chromium_file() const;

    // The manifest that install writes for browser, for host_path.
    std::string manifest(const std::string &browser, const std::string &host_path) const;

    void write_chromium(const std::string &content) const;

    // The chromium manifest for the built host with one text replaced.
    void write_chromium_changed(const std::string &from, const std::string &to) const;
};
