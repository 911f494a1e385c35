// Feeds any bytes to the desktop entry reader, as the text of a .desktop
// file, and to the Exec= splitter, as a value. Beside the sanitizers'
// findings it checks the shape of every command that either gives: a
// program, no null word before the end, the null at the end, and the
// places of the host's arguments and of the file in order within the words.

#include "desktop_entry.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool holds)
{
    if (!holds)
        abort();
}

void check(bool ok, const desktop_command &command)
{
    if (!ok) {
        require(!command.words && command.count == 0);
        return;
    }
    require(command.words && command.count >= 1);
    for (size_t i = 0; i < command.count; i++)
        require(command.words[i] != nullptr);
    require(!command.words[command.count]);
    require(command.file_word >= 1 && command.args_word >= 1);
    require(command.args_word <= command.file_word && command.file_word <= command.count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = reinterpret_cast<const char *>(data);
    desktop_command command{};
    check(read_desktop_entry(text, size, "/usr/share/applications/fuzz.desktop", &command),
          command);
    free_desktop_command(&command);

    // The value as read_desktop_entry hands it on: unescaped, up to a NUL.
    char *value = desktop_string(text, size);
    require(value != nullptr && strlen(value) <= size);
    check(split_exec(value, "icon", "Name", "/x.desktop", &command), command);
    free_desktop_command(&command);
    check(split_exec(value, nullptr, nullptr, nullptr, &command), command);
    free_desktop_command(&command);
    free(value);
    return 0;
}
