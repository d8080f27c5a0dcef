#pragma once

// The services around every act: which units changed cell during the act
// (so that their step processing and presentation follow), the skill and
// direction of a queued reaction, and the pick-up of the items under the
// player after a move.
//
// Cell indices are y x floor width + x of a footprint's top-left cell, -1
// off the floor (or without a floor).
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::act {
class order_list_t;
}

namespace tavrin::battle::unit {
class unit_t;
class player_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// The cell index of the unit's top-left cell on the system's floor.
std::int32_t cell_index_of(const state_t& system, const unit::unit_t& unit);

// The cells of the units when the snapshot was taken or last compared, in
// the serial map's order; `version` is the map's change counter then.
struct cell_snapshot_t {
    struct entry_t {
        std::weak_ptr<unit::unit_t> unit;
        std::int32_t cell = -1;
    };
    std::int32_t version = 0;
    std::vector<entry_t> entries;
};

// The units an act moved, by serial (not by handle, so that two runs of one
// battle report them in the same order), each with the cell it had before;
// `registered` is set when the follow-up list held a live unit.
struct moved_units_t {
    struct entry_t {
        std::weak_ptr<unit::unit_t> unit;
        std::int32_t old_cell = -1;
    };
    std::map<std::uint32_t, entry_t> moved;
    bool registered = false;

    bool empty() const { return moved.empty(); }
};

// Empties the follow-up list; then, unless the snapshot's version is the
// map's change counter, rebuilds the entries from the serial map.
void refresh_cell_snapshot(cell_snapshot_t& snapshot, state_t& system);
// A snapshot of version 0 refreshed (always built unless the counter is 0).
cell_snapshot_t take_cell_snapshot(state_t& system);
// Each live snapshot unit whose cell changed is recorded with its old cell
// (the entry then holds the new one); each live unit of the follow-up list
// not yet recorded is added with its current cell, and sets `registered`.
// The follow-up list is emptied.
moved_units_t collect_moved_units(cell_snapshot_t& snapshot, state_t& system);

// The skill and the direction a reaction is used with; `skill` null: the
// reaction is not used.
struct reaction_aim_t {
    const info::skillinf_t* skill = nullptr;
    std::int32_t direction = 0;
};

// With d the user's facing: none when either unit is down, when `force` is
// clear and the user is inert or may not use the skill, or without a
// skill; a self skill with byte 0x54 bit 0x10 aims at d unchecked; else d
// when the skill reaches the target from it; else, unless the user's
// sight is unlimited, the first of d+1, d-1, d+2, d-2, d+3, d-3 (mod 8)
// from which it reaches (never d+4).
reaction_aim_t reaction_aim(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t* skill,
                            bool force);

// The pick-up of the floor items under the player (the pick_up hook), then
// per picked item a pop_item_t, a del_unit_actor_t, a se_speak_t "sb050"
// and the log line of key 9, and per refused item the line of key 114.
// True when an item was picked.
bool pick_up_orders(act::order_list_t& orders, state_t& system, unit::player_unit_t& player);

}  // namespace tavrin::battle::logic
