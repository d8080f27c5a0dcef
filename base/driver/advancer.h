#pragma once

// Advancer nodes: the presentation objects of a mode that move on with game
// time. A core's advancer container hands every live node the step state of
// each sub-step, lowest priority first (equal priorities in the order the
// nodes were added).

#include <cstdint>
#include <memory>

#include "base/driver/ptr_container.h"
#include "base/noncopyable.h"

namespace tavrin::advancer {

// The step state of one frame step, as every advancer node sees it. The
// frame step divides both times by its number of sub-steps.
struct state_t {
    double frame_time = 0.0;     // seconds of the frame after speed and fast-forward
    double step_time = 0.0;      // seconds the nodes advance by; 0 unless advancing
    bool window_active = false;  // the main window is active and input was not interrupted
    bool on_top = false;         // the hosting process is the top of the process stack
    bool running = false;        // the mode runs at all
    bool advancing = false;      // running, on top and not frozen
    bool frozen = false;         // the process asked for a frozen step
    bool boosting = false;       // the frame is fast-forwarded
};

class node_t : private tavrin::noncopyable {
public:
    explicit node_t(std::int32_t priority = 0) : priority_(priority) {}
    virtual ~node_t() = default;

    // Once per sub-step while the node lives and is registered.
    virtual void advance(const state_t& state) = 0;

    std::int32_t priority() const { return priority_; }
    // A changed priority moves the advancer change counter, so every
    // advancer container sorts again before its next walk.
    void set_priority(std::int32_t priority);

private:
    std::int32_t priority_;
};

class container_t : public ptr_container::container_t<node_t, container_t> {
public:
    // Advances every live node with `state` (the caller re-sorts first).
    void broadcast(const state_t& state) {
        ptr_container::container_t<node_t, container_t>::broadcast(
            [&state](const std::shared_ptr<node_t>& node) { node->advance(state); });
    }

    static std::uint32_t& change_counter();
    static bool less(const node_t& a, const node_t& b) { return a.priority() < b.priority(); }
};

}  // namespace tavrin::advancer
