#pragma once

#include "child_process.hpp"
#include "doctor_browser.hpp"

#include <string>
#include <vector>

// How long a whole edit through the host may take.
constexpr int round_trip_seconds = 30;

// A whole edit through the host, started as the browser starts it: its
// arguments (the manifest and the extension's ID for the Firefox family, the
// extension's origin for the Chromium family), in the directory of the
// program that the manifest names, pipes on its standard streams, and one
// request that names the stand-in editor (this program, at self).
child_run prepare_round_trip(const browser_doctor &doctor, const register_options &options,
                             const std::string &self);

// The line of a round trip that was run for the browsers named (one run
// serves browsers that start the same host the same way): PASS when the
// original text (if sent) and then the saved text came back byte for byte and
// the host exited 0.
void judge_round_trip(browser_doctor *doctor, const child_run &run,
                      const std::vector<std::string> &browsers);
