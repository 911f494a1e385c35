/*
 * Runs the doctor command. It locates each selected browser and runs the registration checks on
 * it. Browsers that pass are asked for -h together, those that answered get round trips, and
 * extension checks follow where the manifest allows. Each browser_doctor collects its own lines,
 * and the report joins them in browser order and then adds the editor line. The pointers to
 * doctors are taken only after the vector stops growing, so they stay valid.
 */
#include "doctor_command.hpp"

#include "doctor_browser.hpp"
#include "editor_check.hpp"
#include "extension_check.hpp"
#include "file_access.hpp"
#include "host_checks.hpp"
#include "manifest_checks.hpp"
#include "own_files.hpp"
#include "program_messages.hpp"
#include "round_trip.hpp"
#include "sandbox_checks.hpp"

#include <map>

namespace {

// --force is suggested only when a manifest is present at the path and is_own_file says it is not
// this program's.
std::string install_fix(const browser_location &at, const register_options &options)
{
    bool force = path_present(at.manifest) && !is_own_file(at.manifest);
    return std::string("run: ") + program_name + (force ? " --force" : "") + options.repeated +
           " install " + at.row->name;
}

// The checks that need no program but flatpak: gives true when the host may
// be asked for -h.
bool check_registration(browser_doctor *doctor, const register_options &options)
{
    // A failed manifest check ends this browser's checks: host_path stays empty and its host is
    // never asked.
    if (!check_manifest(doctor, options))
        return false;
    check_allow_list(doctor, options);
    doctor->host_path = doctor->manifest.path.value;
    // A browser with a wrapper is checked as a Flatpak, and that check can stop it; otherwise the
    // snap check runs, and its result stops nothing.
    if (!doctor->at.wrapper.empty()) {
        if (!check_flatpak(doctor, options))
            return false;
    } else {
        check_snap(doctor, options);
    }
    return check_host_file(doctor);
}

// Asks every host at once; gives the browsers whose host answered.
std::vector<browser_doctor *> ask(const std::vector<browser_doctor *> &doctors,
                                  const std::string &host)
{
    std::vector<std::string> paths;
    paths.reserve(doctors.size());
    for (const browser_doctor *doctor : doctors)
        paths.push_back(doctor->host_path);
    // Browsers sharing a host path share one answer; operator[] gives a default host_answer for a
    // path that ask_hosts left out.
    std::map<std::string, host_answer> answers = ask_hosts(paths);
    std::vector<browser_doctor *> answered;
    for (browser_doctor *doctor : doctors)
        if (check_host_answer(doctor, answers[doctor->host_path], host))
            answered.push_back(doctor);
    return answered;
}

// Runs the round trips side by side, one for each distinct way of starting a
// host, and judges each browser's.
void round_trips(const std::vector<browser_doctor *> &doctors, const register_options &options,
                 const std::string &self)
{
    // Runs are keyed by working directory plus each argument prefixed with a NUL byte, which no
    // C-string argument holds, so ["a b"] and ["a","b"] differ. Browsers with equal keys share one
    // run; emplace keeps the first. served lists each run's browsers, and keys[i] is doctor i's
    // key.
    std::map<std::string, child_run> runs;
    std::map<std::string, std::vector<std::string>> served;
    std::vector<std::string> keys;
    for (const browser_doctor *doctor : doctors) {
        child_run run = prepare_round_trip(*doctor, options, self);
        std::string key = run.dir;
        for (const std::string &arg : run.argv)
            key += std::string(1, '\0') + arg;
        runs.emplace(key, run);
        served[key].emplace_back(doctor->at.row->name);
        keys.push_back(key);
    }
    // Pointers into the map's values stay valid because std::map never moves its elements.
    std::vector<child_run *> started;
    started.reserve(runs.size());
    for (auto &entry : runs)
        started.push_back(&entry.second);
    run_children(started, round_trip_seconds);
    for (size_t i = 0; i < doctors.size(); i++)
        judge_round_trip(doctors[i], runs[keys[i]], served[keys[i]]);
}

// The family's allow-list is a list, whatever its entries.
bool has_allow_list(const browser_doctor &doctor)
{
    // Firefox-family manifests allow extensions by ID; the others allow origins.
    const manifest_member &list = doctor.at.row->family == browser_family::firefox
                                      ? doctor.manifest.allowed_extensions
                                      : doctor.manifest.allowed_origins;
    return list.kind == member_kind::array;
}

// The message names the first of the browser's config_dirs as the one missing.
check_line not_installed(const browser_location &at, const register_options &options)
{
    return {check_status::fail, at.row->name, "manifest",
            std::string(at.row->name) + " is not installed for you (no " + at.config_dirs[0] +
                "); start it once, then run: " + program_name + options.repeated + " install " +
                at.row->name};
}

} // namespace

int run_doctor(const register_options &options, const std::string &host, const std::string &self)
{
    std::vector<browser_doctor> doctors;
    for (const browser_row *row : selected_browsers(options.browsers)) {
        browser_doctor doctor;
        doctor.at = locate_browser(*row, options.name);
        // A browser neither installed nor registered is dropped silently when none was named. When
        // it was named, a FAIL line is recorded, and that line makes the next loop skip it.
        if (!browser_installed(doctor.at) && !path_present(doctor.at.manifest)) {
            if (!options.browsers.empty())
                doctor.lines.push_back(not_installed(doctor.at, options));
            else
                continue;
        }
        doctors.push_back(doctor);
    }
    std::vector<browser_doctor *> to_ask;
    for (browser_doctor &doctor : doctors) {
        if (!doctor.lines.empty())
            continue;
        doctor.fix = install_fix(doctor.at, options);
        if (check_registration(&doctor, options))
            to_ask.push_back(&doctor);
    }
    // Only browsers whose host answered -h get a round trip.
    round_trips(ask(to_ask, host), options, self);
    // The extension check depends only on the manifest, not on whether the host answered.
    for (browser_doctor &doctor : doctors)
        if (doctor.manifest_passed && has_allow_list(doctor))
            check_extension(&doctor, options);

    std::vector<check_line> lines;
    for (const browser_doctor &doctor : doctors)
        lines.insert(lines.end(), doctor.lines.begin(), doctor.lines.end());
    // The "no browsers" line appears only when none was named and none was found.
    if (doctors.empty() && options.browsers.empty())
        lines.push_back({check_status::fail, "", "browsers",
                         "no supported browser found for you (looked for: " + browser_names() +
                             "); start yours once, then run: " + program_name + " install"});
    lines.push_back(check_editor(options));
    return print_report(lines, options.json) > 0 ? 1 : 0;
}
