#pragma once

#include "editor_command_line.hpp"
#include "temporary_file.hpp"

#include <uv.h>

// Starts the editor on loop with argv as it stands, the host's environment and
// working directory, and its standard streams on the null device. When argv
// asks for a private TMPDIR, makes it in host_state.temp_dir first, keeps its
// path in argv->tmpdir for the teardown, and gives the editor that TMPDIR.
// process must outlive the loop. Gives false after a message. When the editor
// exits, the file watch stops (stop_change_watcher), process is closed and the
// loop is stopped, so that uv_run returns.
bool spawn_editor(uv_loop_t *loop, editor_argv *argv, uv_process_t *process);

// Sends the file a last time once the editor has exited. Gives the run's exit
// status: 0 when the file was there, whatever the send did, else 1 after
// "Temporary file was not found after editor exited". When the file was there
// but the browser did not get its content as it is, sets *keep to why, so that
// it is kept rather than removed: text_not_sent when the send failed,
// cut_at_nul when the content holds a NUL byte, not_utf8 when it holds bytes
// that are not UTF-8; sets it to none after a faithful send, and leaves it
// alone when the file was not there.
int finish_edit(keep_reason *keep);
