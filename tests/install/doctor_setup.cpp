/*
 * Builds the shared fixture for the doctor tests and runs the registration program inside it. The
 * constructor fixes HOME and PATH. The manifest helpers ask the program itself for the chromium
 * manifest, then write it, edited or not, where chromium reads it.
 */
#include "doctor_setup.hpp"

#include <gtest/gtest.h>

doctor_setup::doctor_setup()
{
    // An executable script that does nothing, so a test can find it on PATH and name it as the
    // editor without an editor ever starting.
    programs.write_file("editors/gvim", "#!/bin/sh\n", 0755);
    // The fake tools come first, then the editors directory, then the system directories, so gvim
    // is the editor found before any real one.
    path = tools.bin + ":" + editors + ":/usr/bin:/bin";
}

command_result doctor_setup::run(const std::vector<std::string> &args) const
{
    std::vector<std::string> environment = {"HOME=" + home.path(), "PATH=" + path};
    // Entries in env are added after HOME and PATH.
    environment.insert(environment.end(), env.begin(), env.end());
    return run_command(register_command_line(args), environment);
}

std::string doctor_setup::chromium_file() const
{
    return home.path() + "/.config/chromium/NativeMessagingHosts/" + file_name;
}

std::string doctor_setup::manifest(const std::string &browser, const std::string &host_path) const
{
    return run({"--host", host_path, "manifest", browser}).out;
}

void doctor_setup::write_chromium(const std::string &content) const
{
    home.make_dir(".config/chromium/NativeMessagingHosts");
    home.write_file(".config/chromium/NativeMessagingHosts/" + file_name, content);
}

void doctor_setup::write_chromium_changed(const std::string &from, const std::string &to) const
{
    std::string text = manifest("chromium", host);
    size_t at = text.find(from);
    // Stops the calling test when the text to replace is absent, so a manifest that was never
    // edited is not written.
    ASSERT_NE(at, std::string::npos) << text;
    write_chromium(text.replace(at, from.size(), to));
}
