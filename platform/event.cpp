#include "platform/event.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

namespace detail {

// One waiting thread; registered with every event it waits on.
struct event_waiter {
    std::condition_variable wake;
};

}  // namespace detail

namespace {

// The lock of every event's state. Never destroyed, so events that are static
// objects may still be set while the process exits.
std::mutex& event_lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

}  // namespace

struct event_access {
    static bool signalled(const event& e) { return e.signalled_; }
    static void consume(event& e) {
        if (e.mode_ == event::mode::auto_reset) {
            e.signalled_ = false;
        }
    }
    static void enlist(event& e, detail::event_waiter* w) { e.waiters_.push_back(w); }
    static void delist(event& e, detail::event_waiter* w) { std::erase(e.waiters_, w); }

    // Waits, under the lock, until `ready` (which consumes what it needs)
    // returns true or the timeout passes.
    template <class Ready>
    static bool wait(std::span<event* const> events, std::uint32_t timeout_ms, Ready ready) {
        std::unique_lock lock(event_lock());
        if (ready()) {
            return true;
        }
        if (timeout_ms == 0) {
            return false;
        }
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        detail::event_waiter self;
        struct enlistment {
            std::span<event* const> events;
            detail::event_waiter* waiter;
            ~enlistment() {
                for (event* e : events) {
                    delist(*e, waiter);
                }
            }
        } guard{events, &self};
        for (event* e : events) {
            enlist(*e, &self);
        }
        if (timeout_ms == infinite_wait) {
            self.wake.wait(lock, ready);
            return true;
        }
        return self.wake.wait_until(lock, deadline, ready);
    }
};

event::~event() {
    // A wait still running on a destroyed event would sleep on freed memory.
    assert(waiters_.empty());
}

void event::set() {
    std::lock_guard lock(event_lock());
    signalled_ = true;
    for (detail::event_waiter* w : waiters_) {
        w->wake.notify_one();
    }
}

void event::reset() {
    std::lock_guard lock(event_lock());
    signalled_ = false;
}

bool event::wait(std::uint32_t timeout_ms) {
    event* self = this;
    return wait_any(std::span<event* const>(&self, 1), timeout_ms).has_value();
}

bool event::is_set() const {
    std::lock_guard lock(event_lock());
    return signalled_;
}

std::optional<std::size_t> wait_any(std::span<event* const> events, std::uint32_t timeout_ms) {
    if (events.empty()) {
        return std::nullopt;
    }
    std::size_t found = 0;
    const bool ok = event_access::wait(events, timeout_ms, [&] {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (event_access::signalled(*events[i])) {
                event_access::consume(*events[i]);
                found = i;
                return true;
            }
        }
        return false;
    });
    return ok ? std::optional<std::size_t>(found) : std::nullopt;
}

bool wait_all(std::span<event* const> events, std::uint32_t timeout_ms) {
    return event_access::wait(events, timeout_ms, [&] {
        const bool all = std::all_of(events.begin(), events.end(),
                                     [](const event* e) { return event_access::signalled(*e); });
        if (all) {
            for (event* e : events) {
                event_access::consume(*e);
            }
        }
        return all;
    });
}

}  // namespace platform
