#pragma once

#include "doctor_browser.hpp"
#include "installed_extensions.hpp"

// doctor's extension check: the extensions installed in the browser's
// profiles against the manifest's allow-list (doctor->manifest, read and
// valid). A PASS names the allowed extension and the profile that has it
// enabled. A WARN when no profile has any allowed extension enabled, naming
// those installed that ask for nativeMessaging and the command that allows
// one; when the allow-list holds only the build's placeholder IDs; when the
// browser has no profile yet; and for each file of a profile that could not
// be read as the browser writes it.

// Reads every profile directory of the browser, then judges.
void check_extension(browser_doctor *doctor, const register_options &options);

// Judges what the profiles hold: scan is every profile directory of the
// browser taken together.
void judge_extensions(browser_doctor *doctor, const profile_scan &scan,
                      const register_options &options);
