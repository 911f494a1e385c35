#pragma once

#include <string>
#include <vector>

// What the readers of browser profiles (firefox_profiles, chromium_profiles)
// find: the profiles a browser lists and the extensions installed in each.

struct installed_extension {
    std::string id;
    std::string name;              // empty when the browser stored none
    bool active = false;           // enabled in that profile, as the browser stores it
    bool native_messaging = false; // it asks for "nativeMessaging", required or optional
};

struct browser_profile {
    std::string name; // as the browser lists it, else its directory's name
    std::string path; // absolute directory of the profile
    std::vector<installed_extension> extensions;
};

struct profile_scan {
    bool found = false; // the browser's list of profiles exists (profiles.ini, Local State)
    std::vector<browser_profile> profiles;
    std::vector<std::string> problems; // one line each, naming the file: "FILE: what is wrong"
};
