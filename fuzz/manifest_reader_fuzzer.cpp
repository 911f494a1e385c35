// Runs any bytes through what zuraze-host-register makes of a manifest that
// someone else may have written: the strict reader, then doctor's manifest
// and allow-list checks for a browser of each family, from a file as doctor
// reads it. Beside the sanitizers' findings it checks that the reader's
// verdict agrees with cJSON's and that every check gives exactly one line,
// which names the file.

#include "browser_table.hpp"
#include "doctor_browser.hpp"
#include "manifest_checks.hpp"
#include "manifest_document.hpp"

#include <cJSON.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void require(bool holds)
{
    if (!holds)
        abort();
}

constexpr mode_t private_dir = 0700;

// A home of its own below $TMPDIR (scripts/fuzz points it into the build
// directory), where the chromium and firefox manifests go, made once.
const std::string &home()
{
    static const std::string dir = [] {
        const char *tmp = getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/zuraze-manifest-fuzz-XXXXXX";
        require(mkdtemp(&pattern[0]) != nullptr);
        setenv("HOME", pattern.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("CHROME_CONFIG_HOME");
        return pattern;
    }();
    return dir;
}

void write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *file = fopen(path.c_str(), "wb");
    require(file != nullptr);
    require(fwrite(data, 1, size, file) == size || size == 0);
    require(fclose(file) == 0);
}

void check_browser(const std::string &home, const char *name, const uint8_t *data, size_t size)
{
    register_options options;
    options.name = "zuraze_host";
    options.chromium_ids = {"abcdefghijklmnopabcdefghijklmnop"};
    options.firefox_ids = {"zuraze@zuraze.example"};
    browser_doctor doctor;
    doctor.at = locate_browser(*find_browser(name), options.name);
    doctor.fix = "run: zuraze-host-register install";
    std::string dir = doctor.at.hosts_dir;
    for (size_t slash = home.size() + 1; (slash = dir.find('/', slash + 1)) != std::string::npos;)
        mkdir(dir.substr(0, slash).c_str(), private_dir);
    mkdir(dir.c_str(), private_dir);
    write_file(doctor.at.manifest, data, size);

    bool passed = check_manifest(&doctor, options);
    require(doctor.lines.size() == 1);
    if (passed) {
        check_allow_list(&doctor, options);
        require(doctor.lines.size() == 2);
    }
    for (const check_line &line : doctor.lines)
        require(line.message.find(doctor.at.manifest) != std::string::npos ||
                line.status == check_status::pass);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    manifest_reading reading = parse_manifest(text);
    require(reading.read);
    cJSON *document = text.find('\0') == std::string::npos
                          ? cJSON_ParseWithLengthOpts(text.c_str(), text.size() + 1, nullptr, true)
                          : nullptr;
    require((reading.json != manifest_json::invalid) == (document != nullptr));
    require((reading.json == manifest_json::valid) == cJSON_IsObject(document));
    cJSON_Delete(document);

    check_browser(home(), "chromium", data, size);
    check_browser(home(), "firefox", data, size);
    return 0;
}
