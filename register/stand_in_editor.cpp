#include "stand_in_editor.hpp"

#include "atomic_write.hpp"

#include <cstring>
#include <ctime>

namespace {

constexpr const char stand_in_option[] = "--doctor-stand-in-editor";
// The host watches the file from 300 ms after it starts, and sends a change
// 100 ms after it settles: the save comes after the first, the exit after
// the second, with room for a busy machine. A save or send that misses the
// watch still reaches the browser with the send at the editor's exit.
constexpr long before_save_ms = 400;
constexpr long after_save_ms = 300;
constexpr int stand_in_argc = 4;
constexpr mode_t saved_mode = 0600;

void sleep_ms(long ms)
{
    constexpr long ms_per_second = 1000;
    constexpr long ns_per_ms = 1000000;
    timespec wait = {ms / ms_per_second, (ms % ms_per_second) * ns_per_ms};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

} // namespace

std::vector<std::string> stand_in_editor_args(const std::string &text)
{
    return {stand_in_option, text};
}

bool is_stand_in_editor_call(int argc, char *const *argv)
{
    return argc == stand_in_argc && strcmp(argv[1], stand_in_option) == 0;
}

int run_stand_in_editor(char *const *argv)
{
    sleep_ms(before_save_ms);
    bool saved = write_file_atomically(argv[3], argv[2], saved_mode);
    sleep_ms(after_save_ms);
    return saved ? 0 : 1;
}
