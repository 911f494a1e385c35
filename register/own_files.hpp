#pragma once

#include <string>

// Whether zuraze-host-register wrote the file at path: a regular file (or a
// link to one) that holds the description line of its manifests or the mark
// line of its wrappers. Anything else is another's, which it leaves alone.
bool is_own_file(const std::string &path);
