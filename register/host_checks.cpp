/*
 * Two host steps of doctor, each adding one report line through add_line. check_host_file looks at
 * the file before it is run, and check_host_answer judges its reply to -h. Each FAIL ends with
 * doctor->fix.
 */
#include "host_checks.hpp"

#include "file_access.hpp"
#include "program_messages.hpp"

bool check_host_file(browser_doctor *doctor)
{
    const std::string &host = doctor->host_path;
    std::string problem;
    // A path that resolves to something other than a regular file, such as a directory, is
    // reported apart from one that leads nowhere.
    if (path_resolves(host) && !is_regular_file(host))
        problem = host + " is not a program";
    else if (!is_regular_file(host))
        problem = host + " does not exist: it was moved or removed since it was registered";
    else if (!is_executable(host))
        problem = host + " is not executable";
    if (problem.empty())
        return true;
    add_line(doctor, check_status::fail, "host", problem + "; " + doctor->fix);
    return false;
}

bool check_host_answer(browser_doctor *doctor, const host_answer &answer,
                       const std::string &registered_host)
{
    const std::string &host = doctor->host_path;
    // The timeout is tested first, since after one the first line and status are not a real
    // answer.
    if (answer.timed_out) {
        add_line(doctor, check_status::fail, "host",
                 host + " did not answer -h within " + std::to_string(answer_seconds) +
                     " seconds; " + doctor->fix);
        return false;
    }
    if (!answer.is_host) {
        add_line(doctor, check_status::fail, "host",
                 host + " is not zuraze-host: it answers -h with \"" + answer.first_line +
                     "\" (status " + std::to_string(answer.status) + "); " + doctor->fix);
        return false;
    }
    // A working host other than the registered one still returns true, with a WARN instead of a
    // PASS.
    if (host != registered_host)
        add_line(doctor, check_status::warn, "host",
                 host + " answers -h, but " + program_name + " registers " + registered_host +
                     "; to use that one, " + doctor->fix);
    else
        add_line(doctor, check_status::pass, "host", host + " answers -h: " + answer.first_line);
    return true;
}
