#pragma once

// The decisions of companions and of the bogey unit.
//
// A companion follows the party member before it along that member's
// trail, moves off a cell it shares with other units, holds beside its
// leader or closes up to it, keeps away from enemies, and uses its skills
// through the skill-use routine (battle/rules/logic/ai/skill/ai_score.h). A bogey
// never moves: it only tries its skills, and only while the battle's
// designated unit is the player character.
//
// Every act stamps the companion's (the bogey's) turn_a and turn_b with the
// second dungeon record's two step counters, so a companion's extra act of
// phase 3 happens at most once per step. Every random tie-break is the
// stepping's shuffle on the unit's AI stream 0.
//
// User-interface thread only; the battle changes at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/unit/unit.h"

namespace tavrin::data {
struct dungeon2_state_t;
}

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class valet_unit_t;
class bogey_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

class ai_t;
class warpable_t;

// The state of one companion decision: the arguments of the call and what
// its preparation worked out.
struct valet_context_t {
    valet_context_t(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                    unit::valet_unit_t& unit, ai_t& ai)
        : orders(orders), action_out(action_out), unit(unit), ai(ai) {}

    act::order_list_t& orders;
    std::shared_ptr<act::action_t>& action_out;
    unit::valet_unit_t& unit;
    std::int32_t situation = 0;
    // The unit the turn runs around; may be null.
    unit::unit_t* other = nullptr;
    std::int32_t phase = 0;
    bool may_act = false;
    bool first_decision = false;
    bool companion_flag = false;

    ai_t& ai;
    // The second dungeon record; null without game data (then no step
    // counters: new_step stays false and nothing is stamped).
    data::dungeon2_state_t* dungeon2 = nullptr;

    // In a hug (holding another unit, or held by a live hug).
    bool in_hug = false;
    bool can_move_now = false;
    bool move_ok = false;
    unit::sight_t sight;
    bool new_step = false;
    // The party member before the companion, or `other`; null when neither
    // exists.
    std::shared_ptr<unit::unit_t> leader_holder;
    unit::unit_t* leader = nullptr;
    bool remembered_match = false;
    bool in_passage = false;
    bool next_to_leader = false;
    // The party units on the companion's top-left cell (reverse party
    // order), then `other` when it stands there.
    std::vector<unit::unit_t*> stacked;
    std::vector<std::shared_ptr<unit::unit_t>> stacked_holders;
    // The movement mode of the step routines: 3 in situation 2, else 2.
    std::int32_t mode = 2;
    // The skill-use permission of the skill gate.
    bool skill_allowed = true;
    // The relocation of a phase-3 extra act (the member before's prepared
    // use); null otherwise.
    std::shared_ptr<warpable_t> phase3_relocation;
    // Where the decision asked the skill use, one line per call ("skill
    // use", "plan retry", "fallback skill use", "blocker skill use"), for
    // the tests; null in play.
    std::vector<std::string>* trace = nullptr;
};

// Works out the locals of a decision from its arguments (the preparation,
// and new_step, leader, remembered_match, in_passage, next_to_leader,
// stacked and mode). A non-zero reason is cleared unless the unit has
// passive kind 28. The caller keeps `orders` and `action_out` alive.
valet_context_t make_valet_context(act::order_list_t& orders,
                                   std::shared_ptr<act::action_t>& action_out,
                                   unit::valet_unit_t& unit, std::int32_t situation,
                                   unit::unit_t* other, std::int32_t phase, bool may_act,
                                   bool first_decision, bool companion_flag);

// A companion's decision: the act's result (positive) after a skill use,
// -1 after a step, 0 when it did nothing.
std::int32_t think_valet(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::valet_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act, bool first_decision,
                         bool companion_flag);
// think_valet with the skill-use calls written to `trace` (may be null).
std::int32_t think_valet_traced(act::order_list_t& orders,
                                std::shared_ptr<act::action_t>& action_out,
                                unit::valet_unit_t& unit, std::int32_t situation,
                                unit::unit_t* other, std::int32_t phase, bool may_act,
                                bool first_decision, bool companion_flag,
                                std::vector<std::string>* trace);

// One step along the trail of `u` (its newest recent cell other than the
// cell it stands on, when that cell touches the companion); with `chain`,
// outside passages, the companion side-steps a party member ahead that
// already stands beside the target. -1 after a step, else 0. May clear
// can_move_now (a companion beside a unit that stays, in situation 2 after
// moving).
std::int32_t follow_trail(valet_context_t& context, unit::unit_t& u, bool chain);

// Closes up to the leader: in a room the guarded approach (must move); in
// a corridor the guarded approach without fallbacks, a skill use against
// the blocker when one was found and `allow_skill`, then a step off the
// trail or a last approach without must_move. -1 after a step, the act's
// result after a skill use, else 0.
std::int32_t approach_leader(valet_context_t& context, bool allow_skill);

// One candidate of keep_from_enemies: a direction (-1: stay), the nearest
// squared distance to a live enemy centre (start with the largest float)
// and the point it is measured from.
struct keep_candidate_t {
    std::int32_t dir = -1;
    float value = 0.0f;
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const keep_candidate_t&, const keep_candidate_t&) = default;
};

// Steps to the candidate farthest from every live enemy (ties by a shuffle
// on stream 0): false at once when that is a stay candidate; otherwise the
// candidates by descending value (stably, in shuffled order) are tried
// until one steps (true) or a stay candidate comes (false).
bool keep_from_enemies(valet_context_t& context, std::vector<keep_candidate_t> candidates);

// False unless the floor kind is 3 and the unit's basic attack has a skill
// record; then whether that attack finds a first target within the sight
// (a limited sight bounds the distance), following a hug the unit holds.
bool valet_can_attack(unit::unit_t& unit, const unit::sight_t& sight);

// The bogey unit's decision: the act's result after a skill use, else 0.
std::int32_t think_bogey(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                         unit::bogey_unit_t& unit, std::int32_t situation, unit::unit_t* other,
                         std::int32_t phase, bool may_act);

// The floor settings' bogey-block word, read as set when non-zero.
bool bogey_blocked(const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
