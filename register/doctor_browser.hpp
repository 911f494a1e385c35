#pragma once

#include "browser_table.hpp"
#include "doctor_report.hpp"
#include "manifest_document.hpp"
#include "register_options.hpp"

#include <string>
#include <vector>

// What doctor knows of one browser while it checks it, check by check.
struct browser_doctor {
    browser_location at;
    std::string fix; // "run: zuraze-host-register ... install BROWSER"
    manifest_reading manifest;
    bool manifest_passed = false; // the manifest check passed
    std::string host_path;        // the host to try, once the checks before allow it
    std::vector<check_line> lines;
};

// Adds a line of this browser's.
void add_line(browser_doctor *doctor, check_status status, const std::string &check,
              const std::string &message);
