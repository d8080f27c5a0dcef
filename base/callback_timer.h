#pragma once

// Timers that call plain callbacks every 10 ms from the main thread's message
// loop (the main timer queue, platform/timer_queue.h).

#include <cstddef>
#include <cstdint>

using CallbackTimerId = std::uint32_t;
using CallbackTimerProc = void (*)(CallbackTimerId id, void* parameter);

// Starts a 10 ms timer on the main timer queue that calls
// callback(id, parameter) each time it is due, and returns its id (never 0).
// A null callback sets the last error to ERROR_INVALID_PARAMETER and returns
// 0; 0 also when the queue refuses the timer.
CallbackTimerId SetCallbackTimer(CallbackTimerProc callback, void* parameter);

// The timer procedure: calls the callback stored under `id`, if any, without
// holding the table's lock (the callback may set or remove timers).
void DispatchCallbackTimer(CallbackTimerId id);

// Forgets the callback of `id` and returns how many entries were removed
// (0 or 1). The timer itself keeps running until the caller stops it with
// platform::main_timer_queue().remove(id); until then it dispatches to
// nothing.
std::size_t RemoveCallbackTimer(CallbackTimerId id);
