#pragma once

// Events: the signalled/unsignalled flags that threads wait on, with
// manual-reset and auto-reset behaviour, and waits on several events at once.
//
// A manual-reset event stays set until `reset`; every waiter sees it. An
// auto-reset event is consumed by the one wait that returns because of it.
//
// All events share one lock, so a wait on several events tests and consumes
// them as one step; each waiting thread sleeps on its own condition and is
// woken only by the events it waits on. No busy waiting.
//
// An event must outlive every wait on it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// Timeout that never expires.
inline constexpr std::uint32_t infinite_wait = 0xFFFFFFFF;

namespace detail {
struct event_waiter;
}

class event {
public:
    enum class mode : std::uint8_t { manual_reset, auto_reset };

    explicit event(mode m, bool initially_set = false) : mode_(m), signalled_(initially_set) {}
    event(const event&) = delete;
    event& operator=(const event&) = delete;
    ~event();

    // Sets the event and wakes the threads waiting on it.
    void set();
    void reset();
    // Waits until the event is set, for at most timeout_ms milliseconds (0
    // only tests, infinite_wait never gives up). True when it was set; an
    // auto-reset event is then reset by this wait.
    bool wait(std::uint32_t timeout_ms = infinite_wait);
    // Tests without consuming.
    bool is_set() const;
    mode reset_mode() const { return mode_; }

private:
    friend struct event_access;

    const mode mode_;
    bool signalled_;                              // under the shared lock
    std::vector<detail::event_waiter*> waiters_;  // under the shared lock
};

// Waits until any of the events is set and returns the lowest index among the
// set ones (consuming that one if it is auto-reset; the others stay as they
// are); nullopt on time-out or for an empty list. No entry may be null.
std::optional<std::size_t> wait_any(std::span<event* const> events,
                                    std::uint32_t timeout_ms = infinite_wait);

// Waits until all the events are set at the same moment; only then are the
// auto-reset ones among them consumed, so a time-out consumes nothing. True
// at once for an empty list. No entry may be null.
bool wait_all(std::span<event* const> events, std::uint32_t timeout_ms = infinite_wait);

}  // namespace platform
