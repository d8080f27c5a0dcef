/*
 * Works out what a player perceives from a cell and hands the outcome to callbacks, so that one
 * routine serves an order list, a single act and a group of units. scoped_step keeps a token in
 * pc->scope while the player sees by radius, and gives it up in a room with limited sight or when
 * the radius changes. The enter callback runs for a new token, and leave runs last with the
 * collected result.
 */
#include "battle/rules/logic/step/scoped_step.h"

#include <set>
#include <utility>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/order_factories.h"
#include "battle/presentation/act/view/scoped_orders.h"
#include "battle/presentation/act/view/view_orders.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception_passes.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"
#include "field/floor/implement.h"

namespace tavrin::battle::logic {

// Answers -1 without a floor and for a cell off the grid. Cells count row by row: on a floor 10
// wide and 8 high, cell 23 is x = 3, y = 2, and cell 80 is already outside. The 64-bit sides keep
// the product from overflowing.
std::int32_t room_of_cell_index(const state_t& system, std::int32_t cell) {
    const stratum::implement_t* floor = floor_grid(system);
    if (floor == nullptr || cell < 0) {
        return -1;
    }
    const std::int64_t width = floor->width();
    const std::int64_t height = floor->height();
    if (width <= 0 || height <= 0 || cell >= width * height) {
        return -1;
    }
    return room_of_cell(floor, cell % width, cell / width);
}

void scoped_step(unit::player_unit_t& player, std::int32_t cell, const unit::sight_t& sight,
                 bool keyed, bool force, const scope_enter_t& enter, const scope_leave_t& leave) {
    pc_t* pc = pc_of(player);
    if (pc == nullptr || player.system == nullptr) {
        return;
    }
    state_t& system = *player.system;
    const std::uint32_t radius = static_cast<std::uint32_t>(sight.radius);
    // 1, 2.
    const std::int32_t room = room_of_cell_index(system, cell);
    scoped_t scoped;
    scoped.scope_state = pc;
    // 3.
    if (pc->scope != nullptr && *pc->scope != radius) {
        scoped.revealed.push_back(std::move(pc->scope));
        pc->scope.reset();
    }
    if (!sight.unlimited && room != -1) {
        // 4.
        bool perceive = keyed || force;
        // A token still held here means the player last saw by radius and is now in a room, so the
        // room is perceived even with neither flag set.
        if (pc->scope != nullptr) {
            scoped.revealed.push_back(std::move(pc->scope));
            pc->scope.reset();
            perceive = true;
        }
        if (perceive) {
            // The marks go in as a separate set, so changes to pc->shown_marks during the pass do
            // not disturb it.
            perceive_all_in_room(scoped, system, player, sight.radius,
                                 std::set<std::int32_t>(pc->shown_marks), room);
        }
    } else {
        // 5.
        if (pc->scope == nullptr) {
            pc->scope = std::make_shared<std::uint32_t>(radius);
            const std::shared_ptr<std::uint32_t> token = pc->scope;
            if (enter) {
                enter(player, sight.radius, token, keyed);
            }
        }
        perceive_all_in_sight(scoped, system, player, sight.radius);
    }
    // 6.
    if (leave) {
        leave(std::move(scoped));
    }
}

namespace {

std::int32_t scoped_sight_mode(const unit::sight_t& sight) {
    return sight.unlimited ? 1 : 2;
}

}  // namespace

void run_scoped_step(act::order_list_t& orders, unit::player_unit_t& player, std::int32_t cell,
                     const unit::sight_t& sight, bool keyed, bool force) {
    scoped_step(
        player, cell, sight, keyed, force,
        [&orders](unit::player_unit_t& viewer, std::int32_t id,
                  const std::shared_ptr<std::uint32_t>& token,
                  bool key) { emit_scope_order(orders, &viewer, id, token, key); },
        [&](scoped_t&& scoped) {
            emit_scoped_orders(std::move(scoped), orders, player, keyed, scoped_sight_mode(sight),
                               force);
        });
}

void run_scoped_step_act(act::action_t& act, unit::player_unit_t& player, std::int32_t cell,
                         const unit::sight_t& sight, bool keyed, bool force) {
    scoped_step(
        player, cell, sight, keyed, force,
        [&act](unit::player_unit_t&, std::int32_t id, const std::shared_ptr<std::uint32_t>& token,
               bool key) {
            // The scope enters the act at once, ahead of whatever leave records from the
            // perception pass.
            auto scope = std::make_unique<act::scope_so>();
            scope->unit = id;
            scope->scope = token;
            scope->flag = key;
            act.push_suborder(std::move(scope));
        },
        [&](scoped_t&& scoped) {
            scoped_t taken = std::move(scoped);
            record_scoped_result(act, taken, keyed ? 1 : 0, scoped_sight_mode(sight), force);
        });
}

void run_scoped_step_group(act::order_list_t& orders, unit::player_unit_t& player,
                           std::int32_t cell, const unit::sight_t& sight, bool keyed, bool force,
                           const std::vector<std::int32_t>& units, std::int32_t sight_mode) {
    scoped_step(
        player, cell, sight, keyed, force,
        [&orders](unit::player_unit_t& viewer, std::int32_t id,
                  const std::shared_ptr<std::uint32_t>& token,
                  bool key) { emit_scope_order(orders, &viewer, id, token, key); },
        [&](scoped_t&& scoped) {
            // The keyed and force flags still decide whether a room is perceived, but the emitter
            // gets fixed values instead of them, and the sight mode comes from the caller, not
            // from the sight.
            emit_scoped_orders_group(std::move(scoped), orders, units, false, sight_mode, true);
        });
}

}  // namespace tavrin::battle::logic
