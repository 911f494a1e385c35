#pragma once

#include "doctor_browser.hpp"
#include "host_answer.hpp"

// Before the host is asked: what the manifest (or the wrapper) names is an
// executable file. Gives false after a FAIL.
bool check_host_file(browser_doctor *doctor);

// Its answer to -h is zuraze-host's; a WARN when it is not the host that
// install would register. Gives false after a FAIL.
bool check_host_answer(browser_doctor *doctor, const host_answer &answer,
                       const std::string &registered_host);
