/*
 * Refreshes perception after units changed cells, in one form that writes orders and one that
 * writes suborders of an act. Both forms share two templates: the first walks the moved units and
 * runs a callback for each computer-controlled one, the second ends with the player's sight update
 * or scoped step. The walk's result carries the moved player and the battle state between them,
 * and the caller's force flag is shared by reference. Positions must already be updated, since new
 * cells are read from the units and only old cells from the record.
 */
#include "battle/rules/logic/step/moved_units.h"

#include <memory>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/status_orders.h"
#include "battle/presentation/act/view/scoped_orders.h"
#include "battle/rules/logic/step/scoped_step.h"
#include "battle/rules/logic/step/step_core.h"
#include "battle/rules/logic/turn/follow_ups.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/npc_unit.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"

namespace tavrin::battle::logic {
namespace {

// The cell the unit stands on now, worked out from its coordinates on the floor grid; -1 when it
// belongs to no battle state.
std::int32_t moved_cell_of(const unit::unit_t& unit) {
    return unit.system != nullptr ? cell_index_of(floor_grid(*unit.system), unit.x, unit.y) : -1;
}

// What the walk leaves for its ending: the first moved player unit with its old cell, and the
// state of the last computer-controlled unit walked. `system` stays null when no such unit was
// walked, which is how the ending tells that case apart.
struct moved_walk_t {
    std::shared_ptr<unit::player_unit_t> player;
    std::int32_t player_prev = -1;
    state_t* system = nullptr;
};

// Computer-controlled units step at once, in serial order, while a player unit is only remembered.
// With serial 3 the player and serial 5 computer-controlled, 5 still steps first and the player's
// refresh follows in finish_moved_walk.
template <class NpcStep>
moved_walk_t walk_moved_units(const moved_units_t& moved, bool& force, NpcStep&& npc_step) {
    moved_walk_t walk;
    for (const auto& [serial, entry] : moved.moved) {
        // The record holds units weakly: one that is gone is skipped, and the lock keeps a live
        // one in existence through its step.
        const std::shared_ptr<unit::unit_t> unit = entry.unit.lock();
        if (unit == nullptr) {
            continue;
        }
        if (auto player = std::dynamic_pointer_cast<unit::player_unit_t>(unit)) {
            // Later player units in the map are passed over, so the old cell kept always belongs
            // to the unit kept.
            if (walk.player == nullptr) {
                walk.player = std::move(player);
                walk.player_prev = entry.old_cell;
            }
        } else if (auto* npc = dynamic_cast<unit::npc_unit_t*>(unit.get())) {
            walk.system = npc->system;
            force = true;
            npc_step(*npc, entry.old_cell);
        }
    }
    return walk;
}

// The end of both walks: the player that moved refreshes its sight (1);
// otherwise, when asked, the player's view scope runs on its own cell (0);
// -1 when the player was not asked for; 0 without a system or a player.
template <class SightUpdate, class ScopedStep>
std::int32_t finish_moved_walk(const moved_walk_t& walk, bool refresh_player,
                               SightUpdate&& sight_update, ScopedStep&& scoped_step) {
    // A moved player takes precedence, whatever `refresh_player` says: its own sight update runs
    // in place of the scoped step.
    if (walk.player != nullptr) {
        sight_update(*walk.player, moved_cell_of(*walk.player), walk.player_prev);
        return 1;
    }
    if (walk.system == nullptr) {
        return 0;
    }
    const std::shared_ptr<unit::player_unit_t> player = walk.system->get_player();
    if (player == nullptr) {
        return 0;
    }
    if (!refresh_player) {
        return -1;
    }
    // Reached only after a computer-controlled unit was walked, so the force flag the callers'
    // lambdas hold by reference is already true here.
    scoped_step(*player, moved_cell_of(*player));
    return 0;
}

}  // namespace

// The order form: each step writes straight into `orders`, so the units' orders come before the
// player's.
std::int32_t refresh_moved_units(act::order_list_t& orders, const moved_units_t& moved, bool& force,
                                 bool refresh_player) {
    const moved_walk_t walk =
        walk_moved_units(moved, force, [&orders](unit::npc_unit_t& npc, std::int32_t prev) {
            perceive_step_orders(orders, npc, prev, true);
        });
    return finish_moved_walk(
        walk, refresh_player,
        [&orders](unit::player_unit_t& player, std::int32_t cell, std::int32_t prev) {
            sight_update_orders(orders, player, cell, prev);
        },
        [&orders, &force](unit::player_unit_t& player, std::int32_t cell) {
            run_scoped_step(orders, player, cell, player.sight(), false, force);
        });
}

// The act form of the same walk. It spells out the callbacks of perceive_step itself, so that what
// the step produces lands in the act's suborders.
std::int32_t refresh_moved_units_into_action(act::action_t& act, const moved_units_t& moved,
                                             bool& force, bool refresh_player) {
    const moved_walk_t walk =
        walk_moved_units(moved, force, [&act](unit::npc_unit_t& npc, std::int32_t prev) {
            const std::int32_t cell = moved_cell_of(npc);
            // Enemies are flagged only for a real change of cell: a unit recorded at cell 40 and
            // still on 40 flags nobody, nor does one whose side word is zero. The flags are set
            // before the unit's own step runs.
            if (cell != prev && npc.side.word() != 0 && npc.system != nullptr) {
                for (const auto& [serial, other] : npc.system->units) {
                    if (other != nullptr &&
                        dynamic_cast<unit::enemy_unit_t*>(other.get()) != nullptr) {
                        if (ai_t* ai = ai_of(*other); ai != nullptr) {
                            // Raised here for a computer-controlled mover, although the field
                            // speaks of the player. Enemies without an AI state are passed over.
                            ai->player_moved = true;
                        }
                    }
                }
            }
            perceive_step(
                npc, cell, prev, true,
                [&act](scoped_t&& scoped) {
                    scoped_t taken = std::move(scoped);
                    emit_scoped_suborders(act, taken, 0, 0, false);
                },
                [&act, &npc](bool on) {
                    // The multipliers are read when the callback fires, not when the step starts,
                    // so the suborder carries the values of that moment.
                    const auto [m0, m1] = npc.kind119_multipliers();
                    act.add_change_aura_so(static_cast<gameid::UNIT_ID>(npc.serial),
                                           act::aura_t{2, m0, m1}, on ? 1 : 0);
                },
                {});
        });
    return finish_moved_walk(
        walk, refresh_player,
        [&act](unit::player_unit_t& player, std::int32_t cell, std::int32_t prev) {
            sight_update_into_action(act, player, cell, prev);
        },
        [&act, &force](unit::player_unit_t& player, std::int32_t cell) {
            run_scoped_step_into_action(act, player, cell, player.sight(), false, force);
        });
}

}  // namespace tavrin::battle::logic
