#pragma once

// The process-wide values of the mode core, kept in one owner: the change
// counters of the node kinds, the weak reference to the one frame clock, the
// skip-key binding stack, the values computed once per program run (the
// minimum sub-step count and the screen transform) and the cursor arbiter.
// The core's ports (field, system menu, debug overlay) are in the port
// registry (base/ports.h), not here. All are used on the user-interface
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/d3dx_math.h"
#include "core/cursor_arbiter.h"

namespace tavrin::draw {
class container_t;
}
namespace tavrin::debugdraw {
class debug_t;
}

namespace tavrin::core {

class state_maker_t;

// A skip-key binding: a virtual key (0 for none) and a pad button number
// (1 to 127; anything else is none).
struct skip_key_binding_t {
    std::uint8_t key = 0;
    std::int8_t pad = 0;
};

struct skip_key_entry_t {
    std::int32_t number = 0;
    const skip_key_binding_t* binding = nullptr;  // null counts as no binding
};

struct globals_t {
    // Change counters of the keyed node kinds: every append to a container
    // of the kind moves its counter, as does a node's change of order. The
    // advancer kind keeps its own (base/driver/advancer.cpp).
    std::uint32_t inputter_changes = 0;
    std::uint32_t draw_changes = 0;

    // The one frame clock, alive while any core holds it.
    std::weak_ptr<state_maker_t> clock;
    // Ascending by number; the last entry is the binding in force.
    std::vector<skip_key_entry_t> skip_key_bindings;

    // 1 when the device presents immediately, else 2; 0 until the first
    // boosted frame step computes it.
    std::int32_t min_sub_steps = 0;
    // The virtual 1280 x 720 screen onto the game rectangle; made at the
    // first draw of any core.
    std::shared_ptr<const D3DXMATRIXA16> screen_matrix;

    // The one mouse cursor arbiter.
    cursor_arbiter_t cursor_arbiter;
};

globals_t& globals();

// Every value back to its state at program start (tests).
void reset_globals_for_testing();

}  // namespace tavrin::core
