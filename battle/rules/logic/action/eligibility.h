#pragma once

// Whether a unit may act, move, use skills or items, whether one skill is
// allowed to it and whether the party can pay for it. The battle screen's
// commands, the computer-controlled units' decisions and the act execution
// ask these before a unit acts.
//
// Inaction reasons (32-bit codes):
//   0 the unit may act
//   1 the unit's trait_d query holds
//   2 passive kind 54, in neither group 0x24000004 nor 0x24000002
//   3 kind 54, in group 0x24000004 only
//   4 kind 54, in group 0x24000002 only
//   5 kind 54, in both groups
//   6 a unit with a non-zero foe byte while the floor halts the enemies;
//     also the command-block answer of action_block_reason
//
// Seals: the value of a kind-25 passive is a bit set of sealed actions
// (bit 1 moving, 3/4/5 skills by record flags, 7 harmful kinds, 8 items and
// base-row skills, 9-11 item uses by the item's appearance); see
// info::skill_sealed (gamedata/tables/skill_records.h).
//
// User-interface thread only.

#include <cstdint>

#include "tlib/skill_record.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

inline constexpr std::int32_t inaction_none = 0;
inline constexpr std::int32_t inaction_trait = 1;
inline constexpr std::int32_t inaction_halted = 6;

// The unit's inaction reason (table above). The halt test comes before
// kind 54 is looked at.
std::int32_t inaction_reason(const unit::unit_t& unit);
// The command-block answer: the inaction reason when not 0; 0 without
// kind 25; otherwise 6 when the kind-25 seals together clear every bit of
// the mask 0x0F3A, else 0.
std::int32_t action_block_reason(const unit::unit_t& unit);

// False when the record is flagged (is_record_flagged_alt), the unit has an
// inaction reason, a kind-25 seal has bit 1, or the unit is in a hug.
bool can_move(const unit::unit_t& unit);
// False with an inaction reason; true without kind 25; otherwise whether a
// bit of 0x0F38 survives every kind-25 seal.
bool can_use_skills(const unit::unit_t& unit);
// True unless a kind-25 seal has bit 8.
bool can_use_items(const unit::unit_t& unit);
// True for seal 0; otherwise whether no set bit of `seal` seals the record
// (the item seals look up the unit record whose id is the skill's).
bool skill_not_sealed(const info::skillinf_t& record, std::uint32_t seal);
// can_use_skills, then the record's refusals (seals, the kind-40 pair, the
// hug, full HP; info::skill_refused).
bool is_skill_allowed(const unit::unit_t& unit, const info::skillinf_t& record);
// is_skill_allowed, then whether the party's MP (unless the difficulty makes
// MP free) and, for a record that uses it, fullness cover the costs
// (info::skill_affordable; a negative cost needs |c|).
bool can_pay_skill(const unit::unit_t& unit, const info::skillinf_t& record);
// Whether the skill may be used now. Unless `skip`: is_skill_allowed, a
// live listener unit (without passive 131 for the range 0x220000fc), and
// the listeners' answer for a skill with an effect row of kind 75. A DP cost
// needs min(current DP, the party deviltry record's maximum) of at least
// the cost; unless `skip` the listeners may forbid it and every kind-71 row
// needs that many companions absent from the floor (a flagged family, byte
// 74 bit 3 of the companion's record, counts once per call).
bool can_use_skill_now(bool skip, const unit::unit_t& unit, const info::skillinf_t& record);

}  // namespace tavrin::battle::logic
