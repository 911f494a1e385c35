#pragma once

#include <string>

// A case's description as the name of its test, which GoogleTest wants made
// of letters, digits and '_': "a host that hangs" gives a_host_that_hangs.
// Each table runs as one test per case, so that ctest runs them side by side.
std::string case_name(const std::string &description);
