/*
 * Appends a check line to a doctor, tagged with its browser's name.
 */
#include "doctor_browser.hpp"

void add_line(browser_doctor *doctor, check_status status, const std::string &check,
              const std::string &message)
{
    doctor->lines.push_back({status, doctor->at.row->name, check, message});
}
