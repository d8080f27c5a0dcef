/*
 * Keeps repeating timers that fire when the owner calls pump; no thread of its own is started
 * here. A mutex guards the table, but callbacks run outside it, so they may add or remove timers
 * or pump again. Entries are shared, which lets a running callback outlive its timer's removal.
 * The times given to pump must come from the same clock as the queue's, since due times are
 * compared with them directly.
 */
#include "platform/timer_queue.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "platform/win32_types.h"

namespace platform {

struct timer_queue::entry {
    timer_id id;
    std::uint64_t serial;  // creation order, for timers due at the same time
    std::uint32_t interval_ms;
    std::uint64_t due_ms;  // under the queue's lock
    bool alive = true;     // under the queue's lock
    callback cb;
};

std::uint64_t timer_queue::steady_now_ms() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

timer_queue::timer_queue(clock now) : clock_(now ? std::move(now) : clock(&steady_now_ms)) {}

timer_queue::~timer_queue() = default;

timer_queue::timer_id timer_queue::add(std::uint32_t interval_ms, callback cb) {
    if (!cb) {
        // 0 is never given out as an id, so it can stand for failure.
        return 0;
    }
    const std::uint32_t interval = std::clamp(interval_ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    // The clock is called before the mutex is taken, so a supplied clock may take its time or use
    // the queue.
    const std::uint64_t now = clock_();
    std::lock_guard lock(mutex_);
    timer_id id = next_id_;
    while (id == 0 || timers_.contains(id)) {
        ++id;  // wraps past the ids still in use
    }
    next_id_ = id + 1;
    auto e = std::make_shared<entry>(
        entry{id, next_serial_++, interval, now + interval, true, std::move(cb)});
    timers_.emplace(id, std::move(e));
    return id;
}

bool timer_queue::remove(timer_id id) {
    // Declared before the lock guard and so destroyed after it: destroying the callback may run
    // code that calls the queue, which would deadlock under the mutex.
    std::shared_ptr<entry> removed;  // released after the lock
    std::lock_guard lock(mutex_);
    const auto it = timers_.find(id);
    if (it == timers_.end()) {
        return false;
    }
    // Tells a pump that already holds this entry in its list to skip it.
    it->second->alive = false;
    removed = std::move(it->second);
    timers_.erase(it);
    return true;
}

std::size_t timer_queue::pump(std::uint64_t now_ms) {
    struct due_timer {
        std::uint64_t due_ms;
        std::uint64_t serial;
        std::shared_ptr<entry> timer;
    };
    // Works from a snapshot, so a timer added by a callback waits for a later pump.
    std::vector<due_timer> due;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, e] : timers_) {
            if (e->due_ms <= now_ms) {
                due.push_back({e->due_ms, e->serial, e});
            }
        }
    }
    std::sort(due.begin(), due.end(), [](const due_timer& a, const due_timer& b) {
        return a.due_ms != b.due_ms ? a.due_ms < b.due_ms : a.serial < b.serial;
    });
    std::size_t called = 0;
    for (const due_timer& d : due) {
        entry* e = d.timer.get();
        {
            std::lock_guard lock(mutex_);
            // Removed by an earlier callback, or already called by a pump
            // that a callback ran.
            if (!e->alive || e->due_ms > now_ms) {
                continue;
            }
            // Counts from now and not from the missed due time, so late ticks are not made up: a
            // 100 ms timer due at 1000 and pumped at 1350 fires once and is next due at 1450.
            // Setting this before the call also stops a nested pump at the same time from firing
            // it again.
            e->due_ms = now_ms + e->interval_ms;
        }
        ++called;
        // The shared entry keeps the callback alive even if it removes its
        // own timer.
        e->cb(e->id);
    }
    return called;
}

// Empty when there are no timers. The time may already be past if a pump is overdue.
std::optional<std::uint64_t> timer_queue::next_due() const {
    std::lock_guard lock(mutex_);
    std::optional<std::uint64_t> earliest;
    for (const auto& [id, e] : timers_) {
        if (!earliest || e->due_ms < *earliest) {
            earliest = e->due_ms;
        }
    }
    return earliest;
}

timer_queue& main_timer_queue() {
    static timer_queue queue;
    return queue;
}

}  // namespace platform
