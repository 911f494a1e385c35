#pragma once

#include <cstdint>
#include <uv.h>

// The moment, after set-up, at which watching starts: an editor's own writes
// as it opens the file come before it. The connection watch decides who its
// caller is at the same moment.
constexpr uint64_t watch_start_delay_ms = 300;

// Initialises fs_event, debounce_timer and watch_start_timer of host_state on
// loop, and arms watch_start_timer to start watching watch_start_delay_ms
// later. Gives false after a message. Once watching, the loop sends the file
// at temp_path with send_file_response 100 ms after the last of a burst of
// changes in temp_dir naming temp_name, or, where the build polls or the
// directory cannot be watched, whenever a poll every 100 ms sees its
// modification time or size change. The first of those sends whose text is not
// UTF-8 prints one line about it.
bool init_change_watcher(uv_loop_t *loop);

// Stops watching, or its start when that is still to come: no directory
// event, debounce or poll sends the file after this. Harmless when called
// again. Needs init_change_watcher to have succeeded.
void stop_change_watcher();
