#pragma once

#include "doctor_browser.hpp"

// The manifest where the browser looks: there, a file, strict JSON, an
// object, its "name" the one given, "type" "stdio", an absolute "path". Reads
// it into doctor->manifest. Gives false after a FAIL.
bool check_manifest(browser_doctor *doctor, const register_options &options);

// The allow-list: the family's key, a list, not empty, each entry in the
// family's exact form, and each extension of the options in it. Gives false
// after a FAIL.
bool check_allow_list(browser_doctor *doctor, const register_options &options);
