/*
 * Takes a unit off the board and later puts it back, using a reservation that carries its serial
 * and return cell. Being parked is not a flag: it is a footprint with a negative origin, which
 * park_unit writes and place_unit looks for before it moves anything. The way back runs through
 * place_reserved_unit and place_unit, and the result is reported either in the current act or as
 * separate orders. Both ways also end a hug the unit takes part in, by erasing the hug group from
 * its passives and reporting the groups before and after. Floor objects tied to a reservation's
 * record are removed here too, with one order per erased serial.
 */
#include "battle/rules/logic/action/relocate/parking.h"

#include <memory>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/presence.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/presentation/emit/effect_reports.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/shared/dir8.h"
#include "battle/rules/shared/occupancy.h"
#include "battle/rules/shared/spiral.h"
#include "battle/rules/unit/hug.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "field/floor/grid.h"
#include "gamedata/sections/reserve.h"
#include "gamedata/unit_tables/conditions.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t parking_hug_group = 0x24000007;
constexpr std::int32_t parking_spiral_last = 99;

// A unit that holds a hug, or one held by a hug whose holder is set.
bool parking_in_hug(const unit::unit_t& unit) {
    if (unit.hug != nullptr) {
        return true;
    }
    const std::shared_ptr<unit::hug_t> holding = unit.hugged_by.lock();
    return holding != nullptr && holding->holder_serial != 0;
}

// Removes the hug group from the unit's own passives: {sorted keys before,
// whether something went}.
bool parking_erase_hug_group(unit::unit_t& unit, group_list_t& before) {
    data::condition_table_t* table = unit.granted_passives();
    if (table == nullptr) {
        return false;
    }
    data::advance_conditions_result_t result =
        data::erase_conditions_by_id(*table, parking_hug_group);
    before = std::move(result.kinds_before);
    return result.changed;
}

// Footprints are half-open: one with x0 = 3 and x1 = 5 covers x = 3 and 4, not 5. Null entries in
// the unit map are skipped.
bool parking_covered(state_t& system, horizontal_t<std::int32_t> cell) {
    for (const auto& [serial, other] : system.units) {
        if (other != nullptr && other->footprint.x0 <= cell.x && cell.x < other->footprint.x1 &&
            other->footprint.y0 <= cell.y && cell.y < other->footprint.y1) {
            return true;
        }
    }
    return false;
}

// One negative coordinate is enough. This recognises units from park_unit only as long as
// parked_origin is negative.
bool parking_is_parked(const unit::unit_t& unit) {
    return unit.footprint.x0 < 0 || unit.footprint.y0 < 0;
}

}  // namespace

removed_objects_t remove_floor_objects_of(state_t& system, std::int32_t record_id) {
    removed_objects_t result;
    // Without a floor list the result stays empty, which callers see as nothing removed.
    if (system.lowers == nullptr) {
        return result;
    }
    result.serials = system.lowers->erase_record(record_id);
    result.removed = !result.serials.empty();
    return result;
}

void emit_del_unit_actors(const data::reserve_t<2>& reservation, act::order_list_t& orders,
                          state_t& system, const std::weak_ptr<unit::unit_t>& source) {
    const removed_objects_t removed = remove_floor_objects_of(system, reservation.d);
    if (!removed.removed) {
        return;
    }
    for (const std::uint32_t serial : removed.serials) {
        // A source that no longer exists gives key 0; the deletion order is still sent.
        const std::shared_ptr<unit::unit_t> key = source.lock();
        orders.push_back(std::make_shared<act::del_unit_actor_t>(key != nullptr ? key->serial : 0u,
                                                                 0, serial, 0.0));
    }
}

// The group list is taken once before the erase and once after it, and the report is built from
// the two. If the erase changed nothing, no report is made.
void end_hug_in_act(act::action_t& act, unit::unit_t& unit, std::int32_t timing,
                    std::uint8_t key_offset) {
    if (!parking_in_hug(unit)) {
        return;
    }
    group_list_t before;
    if (parking_erase_hug_group(unit, before)) {
        act::report_effect_suborders(act, unit, before, group_list_of(unit), excluded_groups_t{},
                                     key_offset, timing);
    }
}

// Same steps as end_hug_in_act, but the report goes to an order list, and the viewer passed on is
// null when it has expired.
void end_hug_in_orders(act::order_list_t& orders, unit::unit_t& unit,
                       const std::weak_ptr<unit::unit_t>& viewer) {
    if (!parking_in_hug(unit)) {
        return;
    }
    group_list_t before;
    if (parking_erase_hug_group(unit, before)) {
        const std::shared_ptr<unit::unit_t> seen = viewer.lock();
        act::report_effect_orders(orders, unit, before, group_list_of(unit), excluded_groups_t{},
                                  seen.get(), 0, 0);
    }
}

void park_unit(act::action_t& act, target_t& target) {
    unit::unit_t* unit = target.unit;
    if (unit == nullptr || act.system == nullptr) {
        return;
    }
    const auto found = act.system->units.find(unit->serial);
    // The target must be the very object the system holds under that serial; a stale or copied
    // unit with the same serial is left alone.
    if (found == act.system->units.end() || found->second.get() != unit) {
        return;
    }
    end_hug_in_act(act, *unit);
    unit->footprint = {parked_origin, parked_origin, unit->size + parked_origin,
                       unit->size + parked_origin};
    // The act copies the footprint after the change, so it carries the parked rectangle and not
    // the cell the unit left.
    act.user.direction = unit->dir;
    act.user.to_cell = unit->footprint;
}

bool return_cell_free(state_t& system, const unit::unit_t& unit, horizontal_t<std::int32_t> cell) {
    return stand_test_of(system, unit)(cell) && !parking_covered(system, cell);
}

// Step 2 moves only a parked unit; step 3 can turn a unit whether or not it was parked. Without
// `rect` the search starts at the reservation's cell (d, e) and the facing stays as it is.
placement_t place_unit(const data::reserve_t<3>& reservation, state_t& system, unit::unit_t& unit,
                       const std::optional<h_rect_t<std::int32_t>>& rect) {
    placement_t result;
    std::int32_t face = unit.dir;
    // 2.
    if (parking_is_parked(unit)) {
        const horizontal_t<std::int32_t> back{reservation.d, reservation.e};
        horizontal_t<std::int32_t> start = back;
        if (rect.has_value()) {
            // Integer centre: a rect from (4, 2) to (7, 5) gives (4 + 3 / 2, 2 + 3 / 2) = (5, 3).
            // With a return cell of (2, 3) the offset is (3, 0), and its direction steers the
            // spiral below.
            start = {rect->x0 + (rect->x1 - rect->x0) / 2, rect->y0 + (rect->y1 - rect->y0) / 2};
            if (start.x != back.x || start.y != back.y) {
                face = dir8_of(horizontal_t<std::int32_t>{start.x - back.x, start.y - back.y});
            }
        }
        // `cell` keeps `start` as the fallback: if none of the 99 spiral cells is free, the unit
        // is put on `start` even though it is taken.
        horizontal_t<std::int32_t> cell = start;
        if (!return_cell_free(system, unit, start)) {
            // The stand test is built once and reused for all tries. The loop begins at 1 because
            // `start` has just failed.
            const unit::stand_test_t stands = stand_test_of(system, unit);
            for (std::int32_t i = 1; i <= parking_spiral_last; ++i) {
                const horizontal_t<std::int32_t> tried = spiral_cell(start, i, face);
                if (stands(tried) && !parking_covered(system, tried)) {
                    cell = tried;
                    break;
                }
            }
        }
        unit.footprint = {cell.x, cell.y, cell.x + unit.size, cell.y + unit.size};
        result.moved = true;
    }
    // 3.
    if (rect.has_value() && !(*rect == unit.footprint)) {
        const stratum::point_t a = stratum::rect_center(unit.footprint);
        const stratum::point_t b = stratum::rect_center(*rect);
        const float dx = b.x - a.x;
        const float dy = b.y - a.y;
        const std::int32_t d =
            dx != 0.0f && dy != 0.0f ? dir8_of(horizontal_t<float>{dx, dy}) : face;
        if (d != unit.dir) {
            unit.dir = d;
            result.turned = true;
        }
    }
    return result;
}

reserved_placement_t place_reserved_unit(const data::reserve_t<3>& reservation, state_t& system,
                                         const std::optional<h_rect_t<std::int32_t>>& rect) {
    const auto found = system.units.find(static_cast<gameid::UNIT_ID>(reservation.a));
    if (found == system.units.end() || found->second == nullptr) {
        // An unknown serial or a null entry gives a null unit, which both callers test before
        // using the result.
        return {};
    }
    const placement_t placed = place_unit(reservation, system, *found->second, rect);
    return {placed.turned, placed.moved, found->second};
}

void return_unit_in_act(const data::reserve_t<3>& reservation, act::action_t& act) {
    if (act.system == nullptr) {
        return;
    }
    const reserved_placement_t placed =
        place_reserved_unit(reservation, *act.system, h_rect_t<std::int32_t>(act.aim));
    if (placed.unit == nullptr) {
        return;
    }
    // The hug ends even if the unit neither moved nor turned.
    end_hug_in_act(act, *placed.unit);
    if (placed.moved) {
        act.user.to_cell = placed.unit->footprint;
    }
    if (placed.turned) {
        act.user.direction = placed.unit->dir;
        act.facing_changed = 1;
    }
}

void emit_relocation(const data::reserve_t<3>& reservation, act::order_list_t& orders,
                     state_t& system, unit::unit_t* second,
                     const std::weak_ptr<unit::unit_t>& viewer) {
    // With no rect, `turned` stays false and only a parked unit is moved.
    const reserved_placement_t placed = place_reserved_unit(reservation, system, std::nullopt);
    if (placed.unit != nullptr) {
        end_hug_in_orders(orders, *placed.unit, viewer);
        if (placed.moved || placed.turned) {
            push_imm_move(orders, viewer, *placed.unit);
            // When both are the same unit, its move has just been pushed; returning here avoids a
            // second order for it.
            if (second == placed.unit.get()) {
                return;
            }
        }
    }
    if (second != nullptr) {
        // Uses the same return cell. If the first unit now covers it, a parked second unit looks
        // for a cell along the spiral. Its order is pushed even if it did not move.
        place_unit(reservation, system, *second, std::nullopt);
        push_imm_move(orders, viewer, *second);
    }
}

// Reads the footprint and facing at the time of the call, so the unit must be placed first. An
// expired viewer gives serial 0.
void push_imm_move(act::order_list_t& orders, const std::weak_ptr<unit::unit_t>& viewer,
                   const unit::unit_t& unit) {
    const std::shared_ptr<unit::unit_t> seen = viewer.lock();
    auto order = std::make_shared<act::imm_move_t>(seen != nullptr ? seen->serial : 0u);
    order->unit = unit.serial;
    order->cell_x = unit.footprint.x0;
    order->cell_y = unit.footprint.y0;
    order->direction = unit.dir;
    orders.push_back(std::move(order));
}

}  // namespace tavrin::battle::logic
