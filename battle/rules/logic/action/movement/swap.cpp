/*
 * Trades the places of a one-cell user and a neighbouring target: the new cells are worked out per
 * axis, tested for both units, and then applied. can_swap is the gate on the pair and must come
 * first, because the cell arithmetic relies on the two being adjacent. swap_worth and
 * swap_t::compute go through the same two steps, so the planner and the real move use the same
 * geometry. compute settles the user first, since the target's new facing is derived from the
 * user's, and then writes the target's result into the subject.
 */
#include "battle/rules/logic/action/movement/swap.h"

#include <cstdint>
#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/actor_suborders.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/movement/movement_shared.h"
#include "battle/rules/logic/action/relocate/parking.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

using swap_cell_t = horizontal_t<std::int32_t>;

constexpr std::int32_t swap_untouchable_group = 0x24000019;
constexpr std::int32_t swap_off_grid = -100;

// The flag on the record holds for a unit of whatever kind, while the passive group counts for
// enemies alone, hence the cast.
bool swap_fixed(const unit::unit_t& unit) {
    if (unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0) {
        return true;
    }
    return dynamic_cast<const unit::enemy_unit_t*>(&unit) != nullptr &&
           unit.has_group(swap_untouchable_group);
}

// One axis: {user coordinate, target coordinate}.
struct swap_axis_t {
    std::int32_t user = 0;
    std::int32_t target = 0;
};

// With a target over columns 4 to 6 (t0 = 4, t1 = 7), a user at 3 gives {6, 3}: the target then
// covers 3 to 5 and column 6 is free. A user at 7 gives {4, 5}, and one at 5 gives {5, 4}, which
// moves neither. A one-cell target at 4 and a user at 3 simply exchange: {4, 3}.
swap_axis_t swap_axis(std::int32_t t0, std::int32_t t1, std::int32_t u) {
    if (t1 - t0 == 1) {
        return {t0, u};
    }
    const std::int32_t last = t1 - 1;
    if (u < t0) {
        return {last, u};
    }
    if (last < u) {
        return {t0, t0 + 1};
    }
    return {u, t0};
}

bool swap_stands(state_t& system, const unit::unit_t& unit, swap_cell_t cell) {
    // A unit without a record has no footprint or movement kind to test, so it cannot stand
    // anywhere and the swap fails.
    if (unit.record == nullptr) {
        return false;
    }
    return can_occupy(system, cell, unit.record_id(), unit.record->footprint(), unit.record->kind(),
                      false);
}

// The other end of the unit's hug, while it lives.
std::shared_ptr<unit::unit_t> swap_hug_partner(const unit::unit_t& unit) {
    // The unit may be either end of a hug: if it holds one, the partner is the unit held,
    // otherwise the unit hugging it, if there is one.
    if (unit.hug != nullptr) {
        return unit.hug->held_unit();
    }
    return unit.hugger();
}

}  // namespace

bool can_swap(const unit::unit_t& user, const unit::unit_t& target) {
    return &user != &target && !swap_fixed(target) && !has_stranded_hug(user) &&
           !has_stranded_hug(target) && footprints_adjacent(user.footprint, target.footprint) &&
           user.record != nullptr && user.record->footprint() == 1;
}

swap_placement_t swap_cells(unit::unit_t& user, unit::unit_t& target) {
    swap_placement_t placement;
    const swap_axis_t x = swap_axis(target.footprint.x0, target.footprint.x1, user.x);
    const swap_axis_t y = swap_axis(target.footprint.y0, target.footprint.y1, user.y);
    placement.user_cell = {x.user, y.user};
    placement.target_cell = {x.target, y.target};
    // Without a battle state there is no grid to ask, so the cells are returned with `ok` still
    // false.
    if (user.system == nullptr) {
        return placement;
    }
    const h_rect_t<std::int32_t> user_before = user.footprint;
    const h_rect_t<std::int32_t> target_before = target.footprint;
    // Both units leave the grid before either test. Each one's new place usually overlaps the
    // other's old one, so a unit still standing there could block the swap.
    move_origin(user, {swap_off_grid, swap_off_grid});
    move_origin(target, {swap_off_grid, swap_off_grid});
    placement.ok = swap_stands(*user.system, user, placement.user_cell) &&
                   swap_stands(*user.system, target, placement.target_cell);
    user.footprint = user_before;
    target.footprint = target_before;
    return placement;
}

std::int32_t swap_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t&,
                        std::int32_t) {
    if (!can_swap(user, target)) {
        return 2;
    }
    return swap_cells(user, target).ok ? 0 : 2;
}

swap_t::~swap_t() = default;

bool swap_t::compute(act::subject_t& subject, target_t& target) {
    unit::unit_t* mover = user != nullptr ? user->unit : nullptr;
    unit::unit_t* other = target.unit;
    // 1.
    if (mover == nullptr || other == nullptr || !can_swap(*mover, *other) || target.skip != 0) {
        return false;
    }
    // 2.
    const swap_placement_t placement = swap_cells(*mover, *other);
    if (!placement.ok) {
        return false;
    }
    // 3.
    std::int32_t face = mover->dir;
    // The direction is taken between the two centres before anything moves; after the exchange it
    // would point the other way.
    if (row->i32_at(32) == 0) {
        const stratum::point_t from = stratum::rect_center(mover->footprint);
        const stratum::point_t to = stratum::rect_center(other->footprint);
        face = dir8_of(horizontal_t<float>{to.x - from.x, to.y - from.y});
    }
    // 4.
    if (placement.user_cell != swap_cell_t{mover->x, mover->y}) {
        move_origin(*mover, placement.user_cell);
        mover->dir = face;
        // Without an act the user still moves and turns; the act just has no record of it.
        if (act != nullptr) {
            act->user.direction = face;
            act->user.to_cell = mover->footprint;
            act->facing_changed = 1;
            if (row->i32_at(36) != 0) {
                auto order = std::make_unique<act::dash_actor_t>();
                order->unit = static_cast<gameid::UNIT_ID>(mover->serial);
                order->direction = mover->dir;
                order->cell = {placement.user_cell.x, placement.user_cell.y};
                order->keep_regard = (mover->side.ally & unit::side_t::ally_player) != 0;
                act->push_suborder(std::move(order));
            }
        }
        // Comes after the new footprint and facing are set, because the unit is all that this call
        // is given to work from.
        relocate_linked_unit_in_act(*mover);
    }
    // 5.
    if (placement.target_cell == swap_cell_t{other->x, other->y}) {
        return true;
    }
    // 6.
    if (const std::shared_ptr<unit::unit_t> partner = swap_hug_partner(*other);
        partner != nullptr && act != nullptr) {
        // The hug is ended while the target's footprint is still the old one; the move follows
        // below.
        end_hug_in_act(*act, *partner);
    }
    // 7.
    move_origin(*other, placement.target_cell);
    // The target turns opposite to the user's facing: 6 gives 10 % 8 = 2. The second modulo keeps
    // a negative facing in range, so -1 gives 3.
    other->dir = ((face + 4) % 8 + 8) % 8;
    subject.after_direction = other->dir;
    subject.after_cell = other->footprint;
    return true;
}

}  // namespace tavrin::battle::logic
