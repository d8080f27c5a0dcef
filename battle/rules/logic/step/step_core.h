#pragma once

// The step routines of moved units. Every time a unit has moved (a walk, a
// knock-back, a warp, a placement) the battle brings its bookkeeping and
// the player's view up to date: the floor map's explored cells, the
// unit's trail of recent cells, the doorways the computer-controlled units
// remember, the terrain presence, the stealth of nearby units, the
// player's view scope, the crushing of small units, and the danger sense
// of passive kinds 152 and 153 (a move brings an enemy into reach).
//
// Cells are cell indices (y x floor width + x, -1 outside the floor).
// Trails are newest first, at most 8 distinct cells: when the state's
// reset stamp (mark_id) equals the counter the step runs against, the
// stamp becomes -1, the last-reset step (stamp) the counter and the trail
// empties; otherwise the previous cell joins it. The current cell joins
// it either way, and the trail-changed flag (moved) is set.
//
// The danger sense looks at units with a non-zero hostile byte whose
// record lacks the stop bit (byte 0x46 bit 0x02), that are not free for
// command, not disguised and not hidden, within a footprint distance of 5
// of the mover's new footprint. Distances are taken in 64 bits, so parked
// units (corners near the unset coordinate) are far, never near by
// wrap-around.
//
// User-interface thread only.

#include <cstdint>
#include <functional>

#include "base/math/horizontal.h"
#include "battle/presentation/act/order.h"
#include "battle/rules/unit/state/scoped.h"
#include "battle/rules/unit/unit.h"

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class player_unit_t;
}

namespace tavrin::battle::logic {

// Moves the unit's footprint to {p.x, p.y, p.x + size, p.y + size} for the
// life of the object and puts it back at its saved corner (with the size
// read again) when it ends, whichever way the scope is left.
class temporary_footprint_t {
public:
    temporary_footprint_t(unit::unit_t& unit, horizontal_t<std::int32_t> p);
    ~temporary_footprint_t();
    temporary_footprint_t(const temporary_footprint_t&) = delete;
    temporary_footprint_t& operator=(const temporary_footprint_t&) = delete;

    unit::unit_t* unit;
    std::int32_t x0;
    std::int32_t y0;
};

// The Chebyshev gap between two footprints with exclusive ends (0 when they
// touch or overlap), in 64 bits.
std::int64_t footprint_distance(const h_rect_t<std::int32_t>& a, const h_rect_t<std::int32_t>& b);

// The footprint a unit of `size` would have at cell index `cell` (the unset
// corner for -1 or a cell outside the floor).
h_rect_t<std::int32_t> footprint_at_cell(const state_t& system, std::int32_t cell,
                                         std::int32_t size);

using presence_handler_t = std::function<void(bool present)>;
using danger_handler_t = std::function<void(bool a, bool b)>;
using npc_danger_handler_t = std::function<void(unit::player_unit_t& player, bool a, bool b)>;
using view_handler_t = std::function<void(scoped_t&& scoped)>;

// The player's step: terrain presence, floor map (the room revealed with a
// limited sight in a room; the cells around the cell, radius 1 for a
// limited sight, else 0), trail on the step counter, the doorway left
// (pc_t::last_cell), the left room's other doorways to its enemies (their
// recent_entries, at most 5), and, when moved with a danger handler, the
// danger sense. Either handler may be empty.
void player_step_core(unit::player_unit_t& player, std::int32_t cell, std::int32_t prev,
                      const unit::sight_t& sight, const presence_handler_t& presence,
                      const danger_handler_t& danger);

// As orders: the core with the aura orders and the danger_sense hook, the
// visibility update of every live unit of the stealth roster (forced, the
// expired entries erased), the bogey moved onto the player, and the
// scoped step.
void refresh_player_step(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t cell,
                         std::int32_t prev, bool keyed, bool force);

// As suborders of `act`: every enemy's AI state learns that the player
// moved (when it did); the core with the aura as a suborder and no danger
// sense; the roster's act-form visibility update; the bogey; the act-form
// scoped step (not keyed, forced).
void refresh_player_step_act(act::action_t& act, unit::player_unit_t& player, std::int32_t cell,
                             std::int32_t prev);

// A computer-controlled unit's step: drops the stop-unit cell cache for a
// stop unit; the player's perception of the unit (by the scope's radius
// while a scope is open, else by the room rule, marked) to `view` when
// `perceive`; terrain presence; crushing; trail on the turn counter; a
// companion's follow cell; the doorway entered (recent_entries, at most
// 5); the danger sense for the player.
void npc_step_core(unit::unit_t& unit, std::int32_t cell, std::int32_t prev, bool perceive,
                   const view_handler_t& view, const presence_handler_t& presence,
                   const npc_danger_handler_t& danger);

// As orders, at the unit's current cell: the view as the NPC builder's
// orders, the aura orders, the danger_sense hook.
void refresh_npc_step(act::order_list_t& orders, unit::unit_t& unit, std::int32_t prev,
                      bool perceive);

// After a placement: terrain presence and the forced player step as orders
// at the player's cell; the player's kind-16 word into the floor settings
// (an upd_marker_t when the combined word changed); the orders performed
// at once on a stage of the battle's facade.
void refresh_player_placement(unit::player_unit_t& player);
// The orders refresh_player_placement performs, built but not performed.
act::order_list_t player_placement_orders(unit::player_unit_t& player);

// The names the step routines are also called by.
inline void sight_update_orders(act::order_list_t& orders, unit::player_unit_t& player,
                                std::int32_t cell, std::int32_t prev) {
    refresh_player_step(orders, player, cell, prev, false, true);
}
inline void sight_update_into_action(act::action_t& act, unit::player_unit_t& player,
                                     std::int32_t cell, std::int32_t prev) {
    refresh_player_step_act(act, player, cell, prev);
}
inline void perceive_step(unit::unit_t& unit, std::int32_t cell, std::int32_t prev, bool perceive,
                          const view_handler_t& view, const presence_handler_t& presence,
                          const npc_danger_handler_t& danger) {
    npc_step_core(unit, cell, prev, perceive, view, presence, danger);
}
inline void perceive_step_orders(act::order_list_t& orders, unit::unit_t& unit, std::int32_t prev,
                                 bool perceive) {
    refresh_npc_step(orders, unit, prev, perceive);
}
// Stealth: visible is targetable, hidden is the special state.
inline bool is_visible(const unit::unit_t& unit) {
    return unit.is_targetable();
}
inline bool is_hidden(const unit::unit_t& unit) {
    return unit.is_in_special_state();
}

}  // namespace tavrin::battle::logic
