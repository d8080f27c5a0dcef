/*
 * Holds a thread between two turns, by a timed wait or until another thread grants a turn. Both
 * sides wait on one condition variable for different things, so every change of a counter notifies
 * all waiters. A grant raises `granted_`, and the waiter uses it up by raising `taken_`.
 */
#include "device/sound/music_pace.h"

#include <chrono>

void music_pace::enter() {
    std::lock_guard lock(mutex_);
    ++active_;
    changed_.notify_all();
}

void music_pace::leave() {
    std::lock_guard lock(mutex_);
    --active_;
    changed_.notify_all();
}

void music_pace::wait_turn(const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    if (kind_ == kind_t::real_time) {
        changed_.wait_for(lock, std::chrono::milliseconds(turn_ms), [&] { return stop.load(); });
        return;
    }
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return stop.load() || granted_ > taken_; });
    // A wait ended by the stop flag leaves the grant unused.
    if (!stop.load()) {
        ++taken_;
    }
    --waiting_;
    changed_.notify_all();
}

void music_pace::wake() {
    // Taking the lock orders the stop flag before the waiter's next test.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

bool music_pace::wait_idle(std::uint32_t timeout_ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return waiting_ > 0; });
}

bool music_pace::step(std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return waiting_ > 0; })) {
        return false;
    }
    // After four grants this turn is number 5, and the wait below needs `taken_` to reach 5.
    const std::uint64_t turn = ++granted_;
    changed_.notify_all();
    // Taken, and the thread is back at its wait, or gone.
    return changed_.wait_until(lock, deadline,
                               [&] { return taken_ >= turn && (waiting_ > 0 || active_ == 0); });
}
