/*
 * Sets up browser profile fixtures for tests and inspects what the code under test did to them.
 * The fixture trees are copied from the directory named by ZURAZE_PROFILE_FIXTURES into a test's
 * own location. The Firefox copy then has its profiles.ini rewritten so that the "other" profile
 * points at where that profile was copied. The lookups return pointers into the scan or profile
 * they were given. edit_json_file and json_at change a copied JSON file through cJSON, and
 * tree_state takes a snapshot so a test can assert that nothing changed.
 */
#include "profile_fixtures.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

#include "scratch_dir.hpp"

namespace fs = std::filesystem;

std::string fixture_path(const std::string &relative)
{
    // relative is appended after a slash without any check.
    return std::string(ZURAZE_PROFILE_FIXTURES) + "/" + relative;
}

namespace {

void copy_tree(const std::string &from, const std::string &to)
{
    // The target is created first, and overwrite_existing lets a copy land over files that are
    // already there.
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

} // namespace

void write_whole_file(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // A failed open or write leaves the stream failing, so this throws instead of leaving a short
    // file.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void install_firefox_fixture(const std::string &root, const std::string &other_profile)
{
    copy_tree(fixture_path("firefox"), root);
    copy_tree(fixture_path("firefox-other-profile"), other_profile);
    std::string ini = read_file(root + "/profiles.ini");
    std::string written = std::string("Path=") + firefox_other_profile_as_written + "\n";
    // Only the first "Path=" line with its trailing newline is replaced. If the fixture's text
    // differs, this throws rather than leave profiles.ini naming the recorded absolute path.
    size_t at = ini.find(written);
    if (at == std::string::npos)
        throw std::runtime_error("the fixture's profiles.ini has no " + written);
    ini.replace(at, written.size(), "Path=" + other_profile + "\n");
    write_whole_file(root + "/profiles.ini", ini);
}

void install_chromium_fixture(const std::string &user_data_dir)
{
    copy_tree(fixture_path("chromium"), user_data_dir);
}

std::string directory_ending_in(const std::string &root, const std::string &suffix)
{
    // The first match in directory order is returned, and that order is unspecified.
    for (const auto &entry : fs::directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        // The size check keeps compare from starting before the start of the name.
        if (entry.is_directory() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return entry.path().string();
    }
    return "";
}

const browser_profile *find_profile(const profile_scan &scan, const std::string &name)
{
    for (const browser_profile &profile : scan.profiles) {
        if (profile.name == name)
            return &profile;
    }
    return nullptr;
}

const installed_extension *find_extension(const browser_profile &profile, const std::string &id)
{
    for (const installed_extension &extension : profile.extensions) {
        if (extension.id == id)
            return &extension;
    }
    return nullptr;
}

void edit_json_file(const std::string &path, const std::function<void(cJSON *)> &edit)
{
    // cJSON_Parse returns null on invalid JSON, which is turned into an exception here.
    cJSON *document = cJSON_Parse(read_file(path).c_str());
    if (!document)
        throw std::runtime_error("not JSON: " + path);
    edit(document);
    char *printed = cJSON_PrintUnformatted(document);
    write_whole_file(path, printed);
    cJSON_free(printed);
    cJSON_Delete(document);
}

cJSON *json_at(cJSON *document, std::initializer_list<const char *> names)
{
    cJSON *item = document;
    // cJSON_GetObjectItemCaseSensitive returns null when given null, so once a name is missing
    // every later step stays null.
    for (const char *name : names)
        item = cJSON_GetObjectItemCaseSensitive(item, name);
    return item;
}

std::map<std::string, std::string> tree_state(const std::string &root)
{
    std::map<std::string, std::string> state;
    // lstat describes a symbolic link itself, and the iterator does not descend into linked
    // directories.
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        std::string path = entry.path().string();
        if (lstat(path.c_str(), &status) != 0)
            throw std::runtime_error("cannot lstat " + path);
        // Including the modification time in nanoseconds means a rewrite with the same content
        // still shows as a change.
        std::string description =
            std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
            std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec);
        // Only regular files add their content, so links and directories are compared by their
        // metadata alone.
        if (S_ISREG(status.st_mode))
            description += "\n" + read_file(path);
        // Keying the map by path makes two states compare equal regardless of the order in which
        // entries were iterated.
        state[path] = description;
    }
    return state;
}
