#pragma once

// How far a unit's skills reach, for the usable-skill table and the
// computer-controlled units' look-ahead, and which list of a range row (the
// full shape or its in-line subset) a unit's skill uses.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/skill_cache.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// 1 when the record has flag 8 of byte 80 and not flag 4, or neither flag
// and the unit is neither the player character (ally bit 0) nor a grade-2
// enemy (foe bit 1); else 0 (also without a record).
std::int32_t line_index_of(const unit::unit_t& unit, const info::skillinf_t* skill);

// The reach in cells of the skills: btConfig cell 185 (20) for far-sighted
// records (byte 75 bit 1); cell 183 (10) as soon as a skill uses one of the
// reserved range ids 0x220000F0, F5-FA, FC, FD; otherwise the largest |x|
// or |y| of the skills' ranges over all facings, at least cell 182 (3),
// plus cell 184 (2) for records with byte 72 bit 3. An enemy-side unit
// counts only skills with flag 0x20 of byte 84.
std::int32_t skill_reach(const std::vector<skill_candidate_t>& skills, const unit::unit_t& unit);

}  // namespace tavrin::battle::logic
