#pragma once

// The decision of an enemy unit when the turn driver asks it (through the
// battle's think_enemy slot): react with a back step, use a skill through
// the AI skill use, or move: chase the party, search, walk circuits through
// a room, head for an entrance, follow its trail in a corridor, keep away.
//
// The enemy's memory lives in its AI state (battle/rules/unit/state/logic_state.h)
// and every random choice of its own comes from the state's stream 0:
//   - integers: `uniform_below(n)` of the stream plus the low bound (the
//     circuit length 10 + 0..20, the circuit jitters -1 + 0..2);
//   - probabilities: `tavrin::chance` (gamedata/state/random_helpers.h) with 0.5
//     (the circuit's sense, the corridor's chase draw).
// The pickers it calls (battle/rules/logic/ai/approach.h, guarded.h, the
// stepping's neighbour routines) draw their shuffles from the same stream.
//
// Cells are floor cell indices (y x width + x); "none" is 0xFFFFFFFF, the
// saved form of `entry_target` and of the plans' cells.
//
// User-interface thread only; the battle changes at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/logic/ai/decision_parking.h"
#include "battle/rules/shared/placement.h"

namespace tavrin::stratum {
class implement_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class enemy_unit_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class ai_t;
class warpable_t;

// The built-in back-step skill.
inline constexpr std::int32_t back_step_skill_id = 0x100000A0;
// The battle-text key (group 2) of the back step's log line.
inline constexpr std::int32_t back_step_text_key = 276;
// The passive group a side step in the acting phase grants (strength 1).
inline constexpr std::int32_t side_step_group_id = 0x24000034;
// The chase count inside a room that holds a perceived target.
inline constexpr std::int32_t chase_in_target_room = 15;
// Entrance steps after which the goal is chosen again.
inline constexpr std::int32_t entrance_step_limit = 100;
// The no-cell value of entry_target and of the plans.
inline constexpr std::uint32_t no_cell = 0xFFFFFFFFu;

// The facing preference relative to the current facing.
inline constexpr std::int32_t facing_preference[8] = {0, -1, 1, -2, 2, -3, 3, 4};

// One perceived (or assumed) target: the room of its footprint and the
// unit. Targets are kept ordered by room, then by serial.
struct enemy_target_t {
    std::int32_t room = -1;
    std::shared_ptr<unit::unit_t> unit;
};

// Whether the enemy may approach the party: the battle has a live stacked
// unit, or none of its kind-52 rows counts (a row counts when its value is
// 0, when the enemy carries items and lacks foe bit 2, or when its money is
// set and positive).
bool enemy_may_chase(unit::enemy_unit_t& unit);

// The circuit goal of a roaming enemy at top-left cell {ex, ey} in the room
// rectangle {x0, y0, x1, y1} (exclusive ends), for the circuit's sign
// (`wander_count` > 0 or not) and the two jitters -1..1 (x first). The
// quarter is chosen from the room's middle; divisions truncate towards
// zero; the goal is clamped to x0 .. x1 - 1, y0 .. y1 - 1. False (no goal)
// for a room without a rectangle: a clamp range that is empty.
bool circuit_goal(const h_rect_t<std::int32_t>& room, horizontal_t<std::int32_t> at, bool positive,
                  std::int32_t jitter_x, std::int32_t jitter_y, horizontal_t<std::int32_t>& goal);

// The circuit goal as a roaming enemy draws it: the two jitters from the
// unit's AI stream 0 (x first, each -1 + uniform_below(3)), then
// circuit_goal; the cell index, or no_cell without a goal. The draws are
// made in every case, so that one circuit step always takes two.
std::uint32_t draw_circuit_goal(unit::unit_t& unit, ai_t& ai, const stratum::implement_t& floor,
                                std::int32_t room);

// A new circuit's length: 1 for a record with bit 0 of byte 72, else 10 +
// uniform_below(21); then negated when a 0.5 chance holds (stream 0).
std::int32_t draw_circuit_length(unit::unit_t& unit, ai_t& ai);

// Noting the plan after a failed approach. Unless `noted` is set: the
// meddler entries whose unit is gone or stands on the enemy's own side are
// dropped; of the directions in the facing preference order from the
// unit's facing, the first one that is a key of the record gives c, the
// cell next to the unit's top-left cell that way (-1 outside the floor);
// plan_b = {c, direction, turn} when c or the direction differs from
// plan_b's; `noted` is set once a direction was found. The record is
// emptied in every case.
void note_plan(unit::unit_t& unit, ai_t& ai, meddler_record_t& meddlers, bool& noted,
               std::uint32_t turn);

// The chase counter's update after a step or a search: the closure of the
// decision over its targets, sight and room.
struct chase_update_t {
    unit::unit_t* unit = nullptr;
    ai_t* ai = nullptr;
    const std::vector<enemy_target_t>* targets = nullptr;
    std::int32_t sight_radius = 0;
    bool unlimited = false;

    // Clears `alerted`; chase_count = 15 when room is one of the targets'
    // rooms (not -1) and the sight is limited; otherwise mode 0: `value`
    // when a target not free for command is in view, else as mode < 0;
    // mode > 0: `value`; mode < 0: 0 when room is -1 and the newest recent
    // cell lies in a room. Then plan_b is reset.
    void operator()(std::int32_t room, std::int32_t mode, std::int32_t value) const;
};

// Whether `viewer` has `target` in view from `room` with its sight: always
// with unlimited sight.
bool enemy_sees(const unit::unit_t& viewer, const unit::unit_t& target, std::int32_t room,
                std::int32_t radius, bool unlimited);

// The skill use the decision calls: the arguments of the AI skill use's
// `score` (battle/rules/logic/ai/skill/ai_score.h) in its order.
using enemy_scorer_t = std::function<std::int32_t(
    act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out, unit::unit_t& unit,
    unit::unit_t* other, std::int32_t situation, warpable_t& relocation, bool unlimited_sight,
    std::unique_ptr<parked_unit_t>* token, std::uint32_t mode, const score_options_t& shot)>;

// The decision with the skill use handed in (think_enemy hands in
// `score`).
std::int32_t decide_enemy(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                          unit::enemy_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                          std::int32_t phase, bool may_act, bool first_decision,
                          const enemy_scorer_t& scorer);

// The enemy's decision (the battle's think_enemy slot):
//   phase           1 the acting phase, 2 the moving phase
//   other           the unit the turn runs around; may be null (then it is
//                   never seen, approached or asked for its player state)
// The act's result (> 0) when a skill or the back step was used, -1 when
// the enemy moved or chose to hold its ground, 0 when it did nothing. The
// parking token taken at the start is released last on every path.
std::int32_t think_enemy(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::enemy_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act, bool first_decision);

}  // namespace tavrin::battle::logic
