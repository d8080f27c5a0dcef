#pragma once

// The two stages of `score` (ai_score.h): the candidate and facing lists
// that the call's entry builds, and the skill loop over them. Kept apart so
// that the lists can be checked on their own.
//
// User-interface thread only.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "battle/rules/logic/ai/rules/ai_skill_rules.h"
#include "battle/rules/logic/ai/skill/ai_score.h"
#include "battle/rules/unit/skill_cache.h"
#include "battle/rules/unit/state/logic_state.h"

namespace tavrin::battle::logic {

class warping_t;

// The arguments of one call.
struct score_call_t {
    act::order_list_t& orders;
    std::shared_ptr<act::action_t>& action_out;
    unit::unit_t& unit;
    unit::unit_t* other = nullptr;
    std::int32_t situation = 0;
    warpable_t& relocation;
    bool unlimited_sight = false;
    std::unique_ptr<parked_unit_t>* token = nullptr;
    std::uint32_t mode = 2;
    score_shot_t shot;
    score_trace_t* trace = nullptr;
};

// What the entry leaves for the skill loop.
struct score_setup_t {
    // False: the call returns 0 before any skill is tried.
    bool proceed = false;
    std::shared_ptr<warping_t> warping;
    bool has26 = false;
    bool direction_given = false;
    bool locked = false;
    // The usable-skill table's reach; 0x7FFFFFFF unlimited.
    std::int32_t reach = 0;
    // The candidates; their entries point into the unit's records or into
    // `added` and `boxes`, which keep their addresses.
    std::vector<skill_candidate_t> candidates;
    added_skills_t added;
    std::deque<unit::learn_entry_t> boxes;
    // The skill chosen by an opening row; 0 none.
    std::int32_t forced = 0;
    std::vector<std::int32_t> facings;
    bool prefer_facing = false;
    // The copies of the AI's stream[2] and (the second one) stream[3].
    stream_t s2{0u, 0u};
    stream_t s3{0u, 0u};
};

// The entry and the two lists: the relocation test, the usable-skill table
// with its passive changes and situation filters, the reach and sight
// gates, the boxes, the drawn order, the cooldown and exchange moves, the
// repetition guard and the facing list.
score_setup_t prepare_score(score_call_t& call);

// The skill loop: the result of the first act that happened, else 0.
std::int32_t run_skill_loop(score_call_t& call, score_setup_t& setup);

// Appends one trace line when the call is traced.
void score_note(const score_call_t& call, std::string line);
// "0x" and the value's low 32 bits in hex (ids and serials).
std::string score_hex(std::int64_t value);
// "[id rate flag, ...]" of a candidate list (rate as %g).
std::string describe_candidates(const std::vector<skill_candidate_t>& candidates);

}  // namespace tavrin::battle::logic
