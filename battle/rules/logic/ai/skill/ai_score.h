#pragma once

// The skill use of computer-controlled units: `score` builds the list of
// skills the unit may use now (its usable-skill table changed by its
// passives, the battle situation and the caller's switches, in an order
// drawn from its AI streams), then tries them one at a time by priority
// tier: the use chance, the eligibility, one dry run per candidate facing,
// the option rating and the target strategies narrow the ways to use the
// skill, and the chosen one is executed for real, followed by any chained
// skills. The first act that happens ends the call.
//
// Random streams: the candidate order, the 0.2 forgetting draw, the facing
// shuffle and the self-targeting draw come from a copy of the AI's
// stream[2]; the opening-skill draws and the use-chance decisions from two
// copies of stream[3] (one state); stream[1] (the target pick) and
// stream[2] (the sealing filter's kind-122 decisions, the follow-up's 0.5
// draw) advance in place. A successful act advances stream[2] and
// stream[3] by one draw each.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/action/phase/item_notices.h"
#include "battle/rules/logic/ai/decision_parking.h"
#include "battle/rules/unit/skill_cache.h"

namespace tavrin::battle::act {
class action_t;
class order_list_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

class warpable_t;

// The preset facing of a call and its three switches (direction -1: none).
using score_shot_t = score_options_t;

// What a call did, step by step, for the probe and the tests; callers of
// the decisions pass none. Each line is one event in the order it
// happened.
struct score_trace_t {
    std::vector<std::string> lines;
};

// Tries to use one of `unit`'s skills; the result of the first act that
// happened (execute_act's non-zero result), else 0.
//   orders, action_out  handed unchanged to the act
//   other               the second unit of the decision (may be null)
//   situation           0, 1 or 2: the driver's situation code
//   relocation          the decision's relocation record
//   unlimited_sight     keep the current facing, basic skills only
//   token               the decision's parking token (may be null or hold
//                       none); released just before the first act
//   mode                2 or 3: the least number of candidates at which
//                       the last used skill is left out
//   shot                preset facing and switches
std::int32_t score(act::order_list_t& orders, std::shared_ptr<act::action_t>& action_out,
                   unit::unit_t& unit, unit::unit_t* other, std::int32_t situation,
                   warpable_t& relocation, bool unlimited_sight,
                   std::unique_ptr<parked_unit_t>* token, std::uint32_t mode,
                   const score_shot_t& shot, score_trace_t* trace = nullptr);

}  // namespace tavrin::battle::logic
