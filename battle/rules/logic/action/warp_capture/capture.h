#pragma once

// Capturing (effect kind 11): an enemy joins the party as a companion, or
// a companion of the party is sent back; and the automatic capture (kind
// 74) that the act appends to every act of a friendly unit without a base
// row, by which an enemy that the act defeated may join by chance. A
// capture adds the companion to the saved companions at the player's
// level, notes it in the second dungeon record's capture list, counts it
// in the battle, reports the deviltry skills the party gains by it and
// writes moment-7 (moment-8 for the gains) battle texts of group 2.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct captureinf_t;
struct unitinf_t;
}  // namespace tavrin::info

namespace tavrin::battle::logic {

// What a target becomes when captured: the companion's unit id, the
// capture record and the companion's unit record. All empty for an object;
// {the unit's record id, null, its record} for a unit of the party's side;
// otherwise the capture record of the unit's initial record id (its
// highest-grade variant for a family unit) and what it names.
struct capture_triple_t {
    std::int32_t valet_id = 0;
    const info::captureinf_t* capture = nullptr;
    const info::unitinf_t* valet_record = nullptr;
};
capture_triple_t capture_target(const unit::unit_t& target);

// The capture test's codes besides 0 (capturable) and 1 (a failed roll on
// a unit in a pinch).
inline constexpr std::int32_t capture_refused = -1;
inline constexpr std::int32_t capture_failed = -2;
inline constexpr std::int32_t capture_off = -4;

// Kind 11.
class capture_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~capture_t() override;
    // hit_code of the target's capture triple is 0.
    bool is_hit(target_t& target) override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // The capture test, memoised per unit past its gates: -1 a unit of the
    // player's side, or (for a unit that is no companion) the acting unit
    // itself, a unit with enemy-side bit 1 or 2, or one without a capture
    // or companion record; -4 while the mode values were never set or the
    // battle's capture switch is off (before any attempt is counted); 0 a
    // companion, or a unit whose counted attempts reach the record's
    // threshold, or a won draw against the capture chance on the capture
    // stream; else 1 in a pinch and -2 otherwise.
    std::int32_t hit_code(target_t& target, const capture_triple_t& triple);
};

// Kind 74, built by make_auto_capture with its forced flag.
class auto_capture_t : public action_t {
public:
    auto_capture_t(act::action_t& act, target_t& user, identified_set_t& identified,
                   use_context_t& use, const info::skillinf_t& row,
                   const info::skillinf_t* base_row, bool forced);
    ~auto_capture_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // 1: a one-blow defeat captures without a draw.
    std::uint8_t forced = 0;
};

// The deviltry skills the party's deviltry record holds now, ascending and
// distinct; a capture reports those it adds.
std::vector<std::int32_t> party_deviltry_skills(state_t& system);

}  // namespace tavrin::battle::logic
