#pragma once

// The mouse cursor arbiter: during play the cursor hides at an anchor and
// comes back as soon as the mouse moves away from it; a paused mode shows
// the arrow; modes may ask for a shape for as long as they hold a request.
// The arbiter keeps a stack of the live mode cores (the top one supplies the
// cursor position), the shape requests and the anchor, and passes the shape
// it chooses to the shell's cursor selection (`SetCursorShape`). One arbiter
// lives in the core's values (core/core_globals.h); user-interface thread
// only.
//
// Shapes: 0 hidden, 1 the arrow, 2 the pointing hand, 4 the shell's
// immediate refresh (a change takes effect at once).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tavrin::inputter {
struct state_t;
}

namespace tavrin::core {

class core_t;

using CSRTYPE = std::int32_t;

struct cursor_position_t {
    float x = 0.0f;
    float y = 0.0f;
    bool inside = false;  // within the game rectangle
};

class cursor_arbiter_t {
public:
    cursor_arbiter_t() = default;
    cursor_arbiter_t(cursor_arbiter_t&&) = default;
    cursor_arbiter_t& operator=(cursor_arbiter_t&&) = default;

    // Drops the expired cores, then moves `core` to the top (the others keep
    // their order); false when it is not in the stack.
    bool move_to_top(const core_t& core);
    void push(std::weak_ptr<core_t> core) { cores_.push_back(std::move(core)); }
    // Drops dead requests; when none remain, anchors the cursor where it is
    // now, which hides it until the mouse moves.
    void refresh();
    // The shape applies whenever the top mode advances, while the caller
    // holds the result; the request made last decides.
    std::shared_ptr<CSRTYPE> request_shape(CSRTYPE value);
    // Once per sub-step of every core; only the on-top state counts.
    void update(const inputter::state_t& state);
    // From the top live core's input info, else the pointer in the main
    // window's client area (+0.5, inside the game rectangle).
    cursor_position_t position();

    std::int32_t shape() const { return shape_; }
    bool shown() const { return shown_; }
    // The anchor exists and is set.
    bool anchored() const;
    bool has_requests() const { return requests_ != nullptr; }
    std::size_t core_count() const { return cores_.size(); }

private:
    struct requests_t {
        std::map<std::uint32_t, std::vector<std::weak_ptr<CSRTYPE>>> map;
        float anchor_x;  // NaN: no anchor
        float anchor_y;
    };

    void select(std::int32_t shape);
    void hide();
    void show_arrow();

    std::vector<std::weak_ptr<core_t>> cores_;
    std::unique_ptr<requests_t> requests_;
    std::int32_t shape_ = 4;
    bool shown_ = false;
};

}  // namespace tavrin::core
