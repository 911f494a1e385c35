#pragma once

#include <csignal>
#include <uv.h>

// SIGTERM, SIGHUP and SIGINT during an edit: the host keeps the file, says
// so, and only then ends as the signal would have ended it. Never sent on to
// the editor.

// From now on, a stop signal whose action is not "ignore" (a caller that
// ignores one, nohup say, keeps it ignored) is caught: its number goes into
// host_state.stop.caught and loop is stopped, so that uv_run returns. Call
// before the temporary file is made, so that no stop signal can end the host
// while the file exists and before it is kept and named. Gives false after a
// message; the signals then keep their actions.
bool catch_stop_signals(uv_loop_t *loop);

// The stop signal caught so far, or 0. It stays set once caught.
int caught_stop_signal();

// The flag behind caught_stop_signal, for a write that gives up once a stop
// signal has come (write_fully's give_up).
const volatile sig_atomic_t *stop_signal_flag();

// "SIGTERM", "SIGHUP" or "SIGINT" for those numbers, else "a signal".
const char *stop_signal_name(int number);

// Gives each caught stop signal its default action back, then, when one was
// caught, raises it, so that the host ends as killed by it. Returns only when
// none was caught. Call last, after the teardown.
void end_by_caught_stop_signal();
