#pragma once

// What the screen and its flows share over the battle's units: the
// broadcasts over the unit listeners (battle/rules/unit/unit_listeners.h)
// that the debug commands and the trap flow use, the game-data interface's
// helpers (the item check of the act code, the nearest cell, the floor
// record by serial) and the two follow-ups that the interface's item use
// attaches to a use, each appending log suborders to an act's list.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/math/horizontal.h"
#include "gamedata/state/item_entry.h"

namespace tavrin::info {
struct floorinf_t;
}

namespace tavrin::battle::act {
class order_list_t;
class suborder_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle {

struct battle_globals_t;
class system_t;

// ---- The broadcasts (each walks the listeners in key order; an expired
// listener is skipped, and erased only by the outermost walk).

// Every live listener with conditions reports them as effect orders for the
// screen (as gained, from none), appended to `orders`.
void broadcast_condition_refresh(system_t& system, act::order_list_t& orders);
// Every companion with a valet id goes to level 99 (bounded by the
// companions' level cap); its caches are dropped when the level changed,
// its best experience is recorded and its state callback (the new level)
// is queued on the facade's command container.
void broadcast_companions_full_level(system_t& system);
// Every companion's hit points become `hp` (capped by the rules); the
// facade's command container then gets the footer animation and the gauge
// update with its maximum hit points, the footer first or (with
// `gauge_first`) the gauge first.
void broadcast_companion_hp(system_t& system, double hp, bool gauge_first);
// Adds every listener's kind-13 passive contributions (count times the
// row's factor) to `sum`.
void broadcast_trap_tendency(system_t& system, double& sum);
// One unit's kind-13 contributions added to `sum`.
void sum_passive_factor(const unit::unit_t& unit, double& sum);

// ---- The game-data interface's helpers.

// Whether the player may use the bag entry at `index` now, asked through a
// game-data interface on the battle and its live screen (strict check);
// advances the battle's act counter. False without a screen.
bool can_use_item_now(system_t& system, std::int32_t index);

// The first cell with the smallest squared distance to `point` (a later
// cell wins only when strictly nearer); the first cell when there are
// fewer than two. The span must not be empty.
horizontal_t<std::int32_t> nearest_cell(std::span<const horizontal_t<std::int32_t>> cells,
                                        horizontal_t<float> point);

// The first record of the floor table (loaded on first use) whose serial
// is not below `serial`; null when none is.
const info::floorinf_t* find_floor_record(std::int32_t serial);

// ---- Follow-ups of an item use, given the act's suborder list.

using suborder_list_t = std::vector<std::unique_ptr<act::suborder_t>>;

// The two-item line: group-2 text 106 without markup, its item tags filled
// with the first entry's and then the second entry's coloured name; one
// log suborder at the act's fourth moment unless the text is empty.
// Whether a line was appended.
struct item_pair_log_follow_up_t {
    // Stamps the lines with the act counter; may be null.
    const battle_globals_t* globals = nullptr;
    data::item_t first;
    data::item_t second;
    bool operator()(suborder_list_t& suborders) const;
};

// One log suborder per entry: group-2 text 102 naming it, as the
// interface's identification lines are made. Whether any was appended.
struct item_list_log_follow_up_t {
    const battle_globals_t* globals = nullptr;
    std::vector<data::item_t> entries;
    bool operator()(suborder_list_t& suborders) const;
};

}  // namespace tavrin::battle
