#include "editor_process.hpp"

#include "change_watcher.hpp"
#include "file_response_sender.hpp"
#include "host_state.hpp"
#include "private_tmpdir.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The editor's exit ends the edit: no more watching, and uv_run returns to
// main for the last send.
void on_editor_exit(uv_process_t *process, int64_t, int)
{
    stop_change_watcher();
    uv_close(reinterpret_cast<uv_handle_t *>(process), nullptr);
    uv_stop(process->loop);
}

// The file is the only faithful copy of the text when the page did not get it
// as it is: not at all, cut at a NUL byte, or with bad bytes replaced.
keep_reason final_send_keep_reason(send_outcome outcome)
{
    if (!outcome.sent)
        return keep_reason::text_not_sent;
    if (outcome.cut_at_nul)
        return keep_reason::cut_at_nul;
    if (outcome.not_utf8)
        return keep_reason::not_utf8;
    return keep_reason::none;
}

} // namespace

bool spawn_editor(uv_loop_t *loop, editor_argv *argv, uv_process_t *process)
{
    if (argv->count == 0 || !argv->slots[0]) {
        fputs("Invalid editor arguments\n", stderr);
        return false;
    }
    char **env = nullptr;
    if (argv->private_tmpdir) {
        argv->tmpdir = make_private_tmpdir(host_state.temp_dir);
        if (!argv->tmpdir)
            return false;
        env = environment_with_tmpdir(argv->tmpdir);
        if (!env)
            return false;
    }

    // Without stdio containers libuv puts the child's standard streams on the
    // null device, so the editor can neither read the browser's input nor
    // write into the message channel.
    uv_process_options_t options;
    memset(&options, 0, sizeof options);
    options.exit_cb = on_editor_exit;
    options.file = argv->slots[0];
    options.args = argv->slots;
    options.env = env;
    options.flags = UV_PROCESS_WINDOWS_HIDE_CONSOLE;

    // The child has its own copy of the environment once uv_spawn returns.
    int rc = uv_spawn(loop, process, &options);
    free(env);
    if (rc < 0) {
        fprintf(stderr, "Failed to spawn editor process: %s\n", uv_strerror(rc));
        return false;
    }
    return true;
}

int finish_edit(keep_reason *keep)
{
    stop_change_watcher();
    if (!host_state.temp_path || access(host_state.temp_path, F_OK) != 0) {
        fputs("Temporary file was not found after editor exited\n", stderr);
        return 1;
    }
    send_outcome outcome = send_file_response(host_state.temp_path);
    *keep = final_send_keep_reason(outcome);
    return 0;
}
