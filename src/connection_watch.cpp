#include "connection_watch.hpp"

#include "change_watcher.hpp"
#include "host_state.hpp"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <uv.h>

namespace {

// True when fd's other end has gone: poll reports a hang-up on a reader whose
// writers have all gone, and an error on a writer whose readers have.
bool end_gone(int fd)
{
    struct pollfd entry = {fd, 0, 0};
    return poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

void stop_watching()
{
    connection_watch_state &watch = host_state.connection;
    if (watch.input_watched)
        uv_poll_stop(&watch.input_watch);
    if (watch.output_watched)
        uv_poll_stop(&watch.output_watch);
}

// Any call means a hang-up or an error on the end: those are the only events
// that a watch for UV_DISCONNECT alone reports.
void on_end_closed(uv_poll_t *handle, int, int)
{
    stop_watching();
    host_state.connection.closed = true;
    uv_stop(handle->loop);
}

// Watches fd for its other end going away, and never for data: a watch for
// UV_READABLE would wake the loop again and again for a byte after the
// request that is never read. libuv's kqueue backend (FreeBSD) registers no
// filter for UV_DISCONNECT alone, so there the watch starts but never fires;
// only Linux's epoll reports the hang-up by itself.
bool watch_end(uv_loop_t *loop, uv_poll_t *handle, int fd)
{
    // uv_poll_init makes fd non-blocking, but that flag belongs to the open
    // file, which the browser or a terminal may share, and the frames are
    // written with blocking writes: the flags go back as they were.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    int rc = uv_poll_init(loop, handle, fd);
    fcntl(fd, F_SETFL, flags);
    if (rc < 0)
        return false; // a regular file or the null device: EPERM
    rc = uv_poll_start(handle, UV_DISCONNECT, on_end_closed);
    if (rc < 0) {
        uv_close(reinterpret_cast<uv_handle_t *>(handle), nullptr);
        return false;
    }
    return true;
}

// A one-shot caller has long closed its end when the file watch starts,
// while a browser keeps it open for the whole edit.
void on_decision_timer(uv_timer_t *timer)
{
    uv_close(reinterpret_cast<uv_handle_t *>(timer), nullptr);
    if (end_gone(0))
        return;
    connection_watch_state &watch = host_state.connection;
    watch.input_watched = watch_end(timer->loop, &watch.input_watch, 0);
    watch.output_watched = !end_gone(1) && watch_end(timer->loop, &watch.output_watch, 1);
    if (watch.input_watched || watch.output_watched)
        signal(SIGPIPE, SIG_IGN);
}

} // namespace

bool init_connection_watch(uv_loop_t *loop)
{
    uv_timer_t *timer = &host_state.connection.decision_timer;
    int rc = uv_timer_init(loop, timer);
    if (rc < 0) {
        fprintf(stderr, "Failed to init connection watch timer: %s\n", uv_strerror(rc));
        return false;
    }
    uv_timer_start(timer, on_decision_timer, watch_start_delay_ms, 0);
    return true;
}

bool connection_closed()
{
    const connection_watch_state &watch = host_state.connection;
    if (watch.closed)
        return true;
    return (watch.input_watched && end_gone(0)) || (watch.output_watched && end_gone(1));
}
