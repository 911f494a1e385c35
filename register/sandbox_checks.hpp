#pragma once

#include "doctor_browser.hpp"

// For a Flatpak browser: the manifest names the wrapper, which is there, is
// executable and is zuraze-host-register's; the app may start the host
// outside its sandbox. Sets doctor->host_path to the host that the wrapper
// starts; gives false when there is none to try.
bool check_flatpak(browser_doctor *doctor, const register_options &options);

// For a browser that may be a snap, when ~/snap/NAME shows it is one: how it
// reaches the host, and what to do when it cannot.
void check_snap(browser_doctor *doctor, const register_options &options);
