/*
 * Gives an editor a temporary directory of its own. make_private_tmpdir creates it under the
 * host's temp directory. environment_with_tmpdir builds an environment whose TMPDIR points to it
 * for the spawn. remove_private_tmpdir deletes it along with everything the editor left inside.
 */
#include "private_tmpdir.hpp"

#include "real_program.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <sys/stat.h>

extern char **environ;

namespace {

// mkdtemp replaces the six X's with a unique suffix and creates the directory with mode 0700.
constexpr char name_template[] = "zuraze_tmpdir_XXXXXX";
constexpr char variable[] = "TMPDIR=";
constexpr int max_open_directories = 8;

// The first entry that could not be removed, kept for the one report; nftw
// gives its callback no other way out.
int removal_error;

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    // Returning 0 keeps the walk going after a failure, so as much as possible is removed and only
    // the first error is reported.
    if (remove(path) != 0 && removal_error == 0)
        removal_error = errno;
    return 0;
}

} // namespace

bool needs_private_tmpdir(const char *program_path)
{
    return by_name_or_real_program(program_path,
                                   [](const char *name) { return strcmp(name, "pluma") == 0; });
}

char *make_private_tmpdir(const char *dir)
{
    // The size covers dir, the slash and the template with its NUL: "/tmp" gives 4 + 1 + 21 = 26
    // bytes.
    size_t size = strlen(dir) + 1 + sizeof name_template;
    char *path = static_cast<char *>(malloc(size));
    if (!path) {
        fprintf(stderr, "Failed to create the editor's private TMPDIR: %s\n", strerror(errno));
        return nullptr;
    }
    snprintf(path, size, "%s/%s", dir, name_template);
    if (!mkdtemp(path)) {
        fprintf(stderr, "Failed to create the editor's private TMPDIR: %s\n", strerror(errno));
        free(path);
        return nullptr;
    }
    return path;
}

char **environment_with_tmpdir(const char *tmpdir)
{
    size_t kept = 0;
    // Every existing TMPDIR entry is left out, so the new one is the only TMPDIR entry.
    for (char **entry = environ; *entry; entry++)
        if (strncmp(*entry, variable, sizeof variable - 1) != 0)
            kept++;
    // The array (kept entries, TMPDIR's, the null), then TMPDIR's text.
    size_t array_size = (kept + 2) * sizeof(char *);
    size_t text_size = sizeof variable - 1 + strlen(tmpdir) + 1;
    // One block holds both the pointer array and the text, so a single free releases both. The
    // kept entries point into environ and are not copied, so environ must stay unchanged until the
    // spawn.
    char **env = static_cast<char **>(malloc(array_size + text_size));
    if (!env) {
        perror("malloc");
        return nullptr;
    }
    size_t index = 0;
    for (char **entry = environ; *entry; entry++)
        if (strncmp(*entry, variable, sizeof variable - 1) != 0)
            env[index++] = *entry;
    char *text = reinterpret_cast<char *>(env) + array_size;
    snprintf(text, text_size, "%s%s", variable, tmpdir);
    env[index++] = text;
    env[index] = nullptr;
    return env;
}

void remove_private_tmpdir(const char *path)
{
    if (!path)
        return;
    // Reset on each call, so an error from an earlier call is not reported again.
    removal_error = 0;
    // FTW_DEPTH removes a directory's contents before the directory itself, and FTW_PHYS removes
    // symbolic links rather than following them. At most 8 directories stay open at once, but
    // deeper trees are still walked.
    if (nftw(path, remove_entry, max_open_directories, FTW_DEPTH | FTW_PHYS) != 0 &&
        removal_error == 0)
        removal_error = errno;
    if (removal_error != 0)
        fprintf(stderr, "Failed to remove the editor's private TMPDIR %s: %s\n", path,
                strerror(removal_error));
}
