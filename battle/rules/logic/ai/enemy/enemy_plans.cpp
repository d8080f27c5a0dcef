// The enemy decision's pieces that keep its memory: chase_ok, the circuit
// goal and length, noting the plan and the chase counter's update.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "battle/rules/logic/ai/enemy/enemy_decision.h"
#include "battle/rules/shared/floor_view.h"
#include "battle/rules/shared/perception.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/state.h"
#include "field/floor/direction.h"
#include "field/floor/implement.h"
#include "gamedata/state/random_helpers.h"
#include "gamedata/tables/small_records.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

// The passive kind whose counting rows keep an enemy from approaching.
constexpr std::int32_t enemy_plans_keep_away_kind = 52;
// Byte 72 bit 0 of the unit record: circuits of one quarter.
constexpr std::size_t enemy_plans_circuit_byte = 72;
constexpr std::uint8_t enemy_plans_one_quarter_bit = 0x01;
// The ally bits that put a unit on the player's side (player, companion).
constexpr std::uint8_t enemy_plans_ally_bits = unit::side_t::ally_player | unit::side_t::ally_valet;

// The mask accepts a unit with either of the two bits. Other ally bits set without them do not put
// it on the player's side.
bool enemy_plans_player_side(const unit::unit_t& unit) {
    return (unit.side.ally & enemy_plans_ally_bits) != 0;
}

// A unit the meddler record holds that no longer stands on the floor.
bool enemy_plans_gone(const unit::unit_t& unit, const std::shared_ptr<unit::unit_t>& entry) {
    // Both pointers are used below without further checks, so they must be ruled out here. With no
    // system there is no floor to look the entry up on, and it counts as gone.
    if (entry == nullptr || !entry->is_alive() || unit.system == nullptr) {
        return true;
    }
    // The serial alone does not settle it: if the serial now maps to another object, the held
    // entry is stale and counts as gone.
    const auto found = unit.system->units.find(entry->serial);
    return found == unit.system->units.end() || found->second != entry;
}

}  // namespace

// A live stacked unit in the system settles the answer as yes before any passive is looked at.
// Otherwise a single counting row of the keep-away kind is enough for no.
bool enemy_may_chase(unit::enemy_unit_t& unit) {
    if (unit.system != nullptr && unit.system->has_live_stacked_unit()) {
        return true;
    }
    const bool carries = unit.any_carried_item([](const data::item_t&) { return true; });
    const bool grade2 = (unit.side.foe & unit::side_t::foe_grade2) != 0;
    // Set money that is positive; unset money reads 0 without a money row.
    const bool has_money = unit.money_of(nullptr) > 0;
    // A row whose parameter 0 is 0 counts whatever the unit holds. Any other row counts only for a
    // unit with positive money, or for one that carries an item and is not grade2. So a grade2
    // unit with an item, no money and a row of parameter 1 may still chase.
    return !unit.any_passive(enemy_plans_keep_away_kind, [&](const info::passiveinf_t& row) {
        return row.parameter(0) == 0 || (carries && !grade2) || has_money;
    });
}

// Picks a point in the quarter that follows the unit's own. For the room {10, 20, 22, 28}, w is 12
// and h is 8, with the middle at (16, 24). A unit at (12, 21) with `positive` set gets sx -1 and
// sy 1, so the goal is (19, 22) before jitter. From there the next goals are (19, 26), (13, 26)
// and (13, 22). With `positive` false the first goal is (13, 26) and the turn runs the other way.
bool circuit_goal(const h_rect_t<std::int32_t>& room, horizontal_t<std::int32_t> at, bool positive,
                  std::int32_t jitter_x, std::int32_t jitter_y, horizontal_t<std::int32_t>& goal) {
    // The sums are done in 64 bits so that neither the room's extent nor three times that extent
    // can overflow.
    const std::int64_t x0 = room.x0;
    const std::int64_t y0 = room.y0;
    const std::int64_t w = static_cast<std::int64_t>(room.x1) - x0;
    const std::int64_t h = static_cast<std::int64_t>(room.y1) - y0;
    // A room index without a rectangle ({0, 0, 0, 0}) leaves an empty clamp
    // range: no goal then, and the circuit counts on (mended; the clamp
    // would otherwise be inverted).
    if (w < 1 || h < 1) {
        return false;
    }
    const std::int64_t mx = x0 + w / 2;
    const std::int64_t my = y0 + h / 2;
    // A unit exactly on the middle line belongs to the higher half, so the sign is never 0.
    std::int32_t sx = at.x >= mx ? 1 : -1;
    std::int32_t sy = at.y >= my ? 1 : -1;
    if (positive) {
        sy = -sy;
    } else {
        sx = -sx;
    }
    // The x goal follows the y sign and the y goal the x sign: the circuit
    // turns round the room's quarters.
    const std::int64_t x = x0 + (w * (sy >= 0 ? 3 : 1)) / 4 + jitter_x;
    const std::int64_t y = y0 + (h * (sx >= 0 ? 3 : 1)) / 4 + jitter_y;
    // Jitter can leave a narrow room: with w of 1 the quarter offset is 0 and a jitter of -1 gives
    // x0 - 1. The ends are exclusive, so the highest cell allowed is x0 + w - 1.
    goal.x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x, x0, x0 + w - 1));
    goal.y = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, y0, y0 + h - 1));
    return true;
}

// Both jitters, each -1, 0 or 1, are drawn before the room is examined. The stream therefore
// advances by the same two draws whether or not a goal is found, and moving them behind the check
// would shift later random results.
std::uint32_t draw_circuit_goal(unit::unit_t& unit, ai_t& ai, const stratum::implement_t& floor,
                                std::int32_t room) {
    const std::int32_t jitter_x = static_cast<std::int32_t>(ai.stream[0].uniform_below(3)) - 1;
    const std::int32_t jitter_y = static_cast<std::int32_t>(ai.stream[0].uniform_below(3)) - 1;
    horizontal_t<std::int32_t> goal{};
    if (!circuit_goal(floor.room_rect(room), {unit.footprint.x0, unit.footprint.y0},
                      ai.wander_count > 0, jitter_x, jitter_y, goal)) {
        return no_cell;
    }
    // The index is tested while still signed, because after the cast a negative value would look
    // like a large cell number.
    const std::int32_t cell = cell_index_of(&floor, goal.x, goal.y);
    return cell < 0 ? no_cell : static_cast<std::uint32_t>(cell);
}

// Gives 1, or 10 to 30 (10 plus a draw of 0 to 20), with either sign equally likely. A unit
// without a record takes the long form. The length draw comes before the sign draw, and the short
// form uses the sign draw alone.
std::int32_t draw_circuit_length(unit::unit_t& unit, ai_t& ai) {
    std::int32_t length = 1;
    if (unit.record == nullptr ||
        (unit.record->u8_at(enemy_plans_circuit_byte) & enemy_plans_one_quarter_bit) == 0) {
        length = 10 + static_cast<std::int32_t>(ai.stream[0].uniform_below(21));
    }
    if (tavrin::chance(ai.stream[0], 0.5)) {
        length = -length;
    }
    return length;
}

// Turns the units collected in `meddlers` into plan_b, at most once while `noted` stays set.
// Entries are keyed by direction, and the record is emptied at the end in either case.
void note_plan(unit::unit_t& unit, ai_t& ai, meddler_record_t& meddlers, bool& noted,
               std::uint32_t turn) {
    if (!noted && meddlers.units != nullptr) {
        const bool own_side = enemy_plans_player_side(unit);
        for (auto it = meddlers.units->begin(); it != meddlers.units->end();) {
            // The gone test must come first: it also catches a null entry, which the side test
            // would dereference.
            if (enemy_plans_gone(unit, it->second) ||
                enemy_plans_player_side(*it->second) == own_side) {
                it = meddlers.units->erase(it);
            } else {
                ++it;
            }
        }
        // The steps are turns relative to the unit's facing, so the first one that leads to a
        // recorded direction wins and the rest are not tried.
        for (const std::int32_t step : facing_preference) {
            const std::int32_t direction = stratum::turn_direction(unit.dir, step);
            if (direction < 0 || meddlers.units->count(direction) == 0) {
                continue;
            }
            const stratum::cell_pos_t offset = stratum::direction_offset(direction);
            const stratum::implement_t* floor =
                unit.system != nullptr ? floor_grid(*unit.system) : nullptr;
            const std::int32_t index =
                cell_index_of(floor, static_cast<std::int64_t>(unit.footprint.x0) + offset.x,
                              static_cast<std::int64_t>(unit.footprint.y0) + offset.y);
            const std::uint32_t cell = static_cast<std::uint32_t>(index);
            // An unchanged cell and direction is not set again, so repeating the same plan does
            // not pass in a later turn.
            if (cell != ai.plan_b.cell || direction != ai.plan_b.direction) {
                ai.plan_b.set(cell, direction, turn);
            }
            noted = true;
            break;
        }
    }
    // Clearing also happens when a plan was noted earlier, so entries from this decision cannot
    // leak into the next one.
    if (meddlers.units != nullptr) {
        meddlers.units->clear();
    }
}

bool enemy_sees(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t room,
                std::int32_t radius, bool unlimited) {
    return unlimited || in_view(viewer, target, room, view_record_t{radius, false});
}

// Mode 0 stores `value` only if a target is seen, a positive mode stores it outright, and a
// negative mode can only end the chase. A target in the unit's own room overrides all three unless
// sight is unlimited.
void chase_update_t::operator()(std::int32_t room, std::int32_t mode, std::int32_t value) const {
    ai->alerted = false;
    const bool in_target_room =
        room != -1 && targets != nullptr &&
        std::any_of(targets->begin(), targets->end(),
                    [room](const enemy_target_t& target) { return target.room == room; });
    if (in_target_room && !unlimited) {
        ai->chase_count = chase_in_target_room;
    } else {
        if (mode == 0) {
            bool seen = false;
            if (targets != nullptr) {
                for (const enemy_target_t& target : *targets) {
                    if (target.unit != nullptr && !target.unit->is_free_for_command() &&
                        enemy_sees(*unit, *target.unit, room, sight_radius, unlimited)) {
                        seen = true;
                        break;
                    }
                }
            }
            if (seen) {
                ai->chase_count = value;
            } else {
                // Seeing nobody turns mode 0 into the negative case, which the separate test below
                // then handles. Making that test an else branch would lose this path.
                mode = -1;
            }
        } else if (mode > 0) {
            ai->chase_count = value;
        }
        // The chase ends only for a unit outside rooms whose front remembered cell lies in a room.
        // In other negative cases the count is left as it was.
        if (mode < 0 && room == -1 && !ai->recent_cells.empty() && unit->system != nullptr) {
            const stratum::implement_t* floor = floor_grid(*unit->system);
            const std::int32_t newest = ai->recent_cells.front();
            if (floor != nullptr && newest >= 0 && floor->room_index_of(newest) != -1) {
                ai->chase_count = 0;
            }
        }
    }
    ai->plan_b.reset();
}

}  // namespace tavrin::battle::logic
