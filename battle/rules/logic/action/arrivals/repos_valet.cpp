/*
 * Moves companions into a formation in three stages that share the `places` map. The global step
 * plans every place once, the per-target step applies the plan to one unit and records it in the
 * act, and the closing step marks the turn. The plan is keyed by unit serial, so it must be filled
 * before the first compute.
 */
#include <cstdint>
#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/arrivals/arrival_actions.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"

namespace tavrin::battle::logic {

repos_valet_t::~repos_valet_t() = default;

bool repos_valet_t::global_before_compute(target_list_t&) {
    // Cleared before the early returns, so a failed plan leaves compute nothing to apply.
    places.clear();
    if (system == nullptr) {
        return false;
    }
    const std::shared_ptr<unit::player_unit_t> player = system->get_player();
    if (player == nullptr) {
        return false;
    }
    return plan_valet_positions(*player, places, *row);
}

bool repos_valet_t::compute(act::subject_t& subject, target_t& target) {
    if (target.unit == nullptr) {
        return true;
    }
    const auto found = places.find(static_cast<std::int32_t>(target.unit->serial));
    // A unit without a planned place keeps its cell and facing.
    if (found == places.end()) {
        return true;
    }
    unit::unit_t& u = *target.unit;
    u.dir = found->second.facing;
    // A unit of size 2 planned at (5, 7) gets the corners (5, 7) and (7, 9).
    u.footprint = {found->second.x, found->second.y, found->second.x + u.size,
                   found->second.y + u.size};
    subject.after_direction = u.dir;
    subject.after_cell = u.footprint;
    subject.hit() = 2;
    return true;
}

void repos_valet_t::global_after_compute(target_list_t&, std::int32_t) {
    if (system == nullptr) {
        return;
    }
    // Walks the battle's units rather than the targets, so companions that were not moved are
    // stamped too.
    for (const auto& [serial, u] : system->units) {
        if (u == nullptr || (u->side.ally & unit::side_t::ally_valet) == 0) {
            continue;
        }
        if (log_t* state = log_of(*u)) {
            state->placed_turn = static_cast<std::int32_t>(system->state().turn_pc);
        }
    }
    if (system->game() != nullptr) {
        // The dungeon record's saved byte the decision code reads after a
        // formation (the repositioned byte).
        system->game()->dungeon_for_change().flag_c = true;
    }
}

}  // namespace tavrin::battle::logic
