#pragma once

// Repeating timers that a message loop runs: the stand-in for window timers.
// The loop calls `pump` with the current time on its own thread; every timer
// that is due then is called once and rescheduled one interval after that
// time, so a late loop sees one call, not a burst of missed ones.
//
// Times are monotonic milliseconds. `add` reads the queue's clock (by default
// steady_now_ms) for the first due time; `pump` takes the time from its
// caller, so tests drive the queue with times of their own.
//
// `add` and `remove` may be called from any thread and from inside callbacks;
// callbacks run on the pumping thread without the queue's lock held. A loop
// sleeping until next_due() learns of a timer added by another thread on its
// next turn.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class timer_queue {
public:
    using timer_id = std::uint32_t;
    using callback = std::function<void(timer_id)>;
    using clock = std::function<std::uint64_t()>;

    // Milliseconds of the steady clock.
    static std::uint64_t steady_now_ms();

    // A null clock means steady_now_ms.
    explicit timer_queue(clock now = {});
    ~timer_queue();
    timer_queue(const timer_queue&) = delete;
    timer_queue& operator=(const timer_queue&) = delete;

    // Starts a repeating timer, first due interval_ms after the clock's now.
    // Intervals are kept within 10 .. 0x7FFFFFFF ms, as window timers are.
    // Returns its id: never 0 and never that of another live timer. A null
    // callback is refused with 0.
    timer_id add(std::uint32_t interval_ms, callback cb);

    // Stops a timer; false when no such timer lives. A callback already
    // running finishes.
    bool remove(timer_id id);

    // Calls each timer that is due at now_ms (due time <= now_ms) once, in
    // order of due time, then of creation, after moving its due time to
    // now_ms + interval. Timers added during the pump wait for a later one;
    // timers removed during it are not called. Returns how many were called.
    // An exception from a callback leaves the pump; the timers not yet called
    // stay due.
    std::size_t pump(std::uint64_t now_ms);

    // The earliest due time, or nullopt when no timer lives.
    std::optional<std::uint64_t> next_due() const;

    // The queue's clock.
    std::uint64_t now_ms() const { return clock_(); }

private:
    struct entry;

    clock clock_;
    mutable std::mutex mutex_;
    std::map<timer_id, std::shared_ptr<entry>> timers_;
    timer_id next_id_ = 1;
    std::uint64_t next_serial_ = 0;
};

// The queue that the main thread's message loop pumps.
timer_queue& main_timer_queue();

}  // namespace platform
