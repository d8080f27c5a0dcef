#pragma once

// The darkness of the two sides and its display. A darkness lasts only
// while a unit that casts it (passive kind 131) stands on the floor on
// that side: whenever such a unit may have left (a defeat, a capture, a
// departure, the end of a battle step), the callers run the check, which
// drops the level of a side without a source and deletes the darkness pair
// when neither side has one, and record the new level for the screen.
//
// User-interface thread only.

#include <cstdint>

#include "battle/presentation/act/order.h"

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct darkness_check_t {
    bool changed = false;
    float level = 0.0f;
};

// Without a darkness pair {false, 0.0}. Otherwise walks the units in
// serial order for kind-131 sources (a non-zero friendly byte makes a
// friendly source, a non-zero hostile byte a hostile one; the walk stops
// once both are found); a side without a source and a positive value drops
// to 0.0 (changed). No source at all deletes the pair: {true, 0.0}.
// Otherwise the level is the larger value (the friendly side's on a tie).
darkness_check_t check_darkness(state_t& system);

// Runs the check; when changed, appends a show_dark_t {level, 1} keyed by
// `key` (a unit serial, or 0), chained after the whole presentation when
// `chain_all` (flags 0x100), else unchained (flags 0).
void push_show_dark_keyed(state_t& system, act::order_list_t& orders, std::int32_t key,
                          bool chain_all);
// The same keyed by `unit`'s serial, or 0 for null.
void push_show_dark(state_t& system, act::order_list_t& orders, const unit::unit_t* unit,
                    bool chain_all);
// Runs the check; when changed, appends a show_dark_so {level, 1} to `act`.
void push_show_dark_so(state_t& system, act::action_t& act);

}  // namespace tavrin::battle::logic
