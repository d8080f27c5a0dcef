#pragma once

// Filters and searches over the decision code's candidate skills. A
// candidate {learn entry, value, flag} has an option (its learn entry,
// null for none) whose skill id is the first word and whose float (the use
// rate) is at offset 8. Its skill is the first "btSkill" row of that id;
// without one the skill is not found.
//
// Keep and remove routines are stable compactions returning the new end
// (the entries behind it are left for the caller to erase); finds return
// the first match or `last`; the partition moves matches to the front in no
// kept order and returns the first non-match. The finds pass over
// candidates whose skill is not found; the bit finds also over skill id 0.
// The finds and remove_candidates_of_skill expect every candidate to have
// an option; a candidate without one is passed over (or kept) here.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/skill_cache.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

using candidate_iterator_t = std::vector<skill_candidate_t>::iterator;

// The candidate's first skill row; null without an option or a row.
const info::skillinf_t* candidate_skill(const skill_candidate_t& candidate);

// Kept: option, skill found, and byte 84 bit 7 or byte 80 bit 6.
candidate_iterator_t keep_marked_candidates(candidate_iterator_t first, candidate_iterator_t last);
// Kept: option and skill found.
candidate_iterator_t keep_known_candidates(candidate_iterator_t first, candidate_iterator_t last);
// Kept: option, and no row of the skill id has type 2.
candidate_iterator_t remove_type2_candidates(candidate_iterator_t first, candidate_iterator_t last);
// Kept: the option's skill id differs from `skill_id`.
candidate_iterator_t remove_candidates_of_skill(candidate_iterator_t first,
                                                candidate_iterator_t last, std::int32_t skill_id);
// First: option, use rate at least 100.0, skill found, byte 84 bit 7 clear.
candidate_iterator_t partition_strong_candidates(candidate_iterator_t first,
                                                 candidate_iterator_t last);
// Skill found and its attack class (word 12) is not 0x22000001, a class of
// 0x22FFFFFF standing for `unit`'s basic attack.
candidate_iterator_t first_non_basic_candidate(candidate_iterator_t first,
                                               candidate_iterator_t last, const unit::unit_t& unit);
// Skill found with byte 78 bit 0.
candidate_iterator_t first_flag78_candidate(candidate_iterator_t first, candidate_iterator_t last);
// Skill id not 0, skill found, byte 84 bit 4, byte 84 bit 7 and byte 80 bit
// 6 clear.
candidate_iterator_t first_bit4_candidate(candidate_iterator_t first, candidate_iterator_t last);
// The same with byte 84 bit 5.
candidate_iterator_t first_bit5_candidate(candidate_iterator_t first, candidate_iterator_t last);
// first_bit5_candidate with skill type (word 28) 2.
candidate_iterator_t first_bit5_type2_candidate(candidate_iterator_t first,
                                                candidate_iterator_t last);
// Skill id not 0, skill found, byte 84 bit 5, and byte 84 bit 7 or byte 80
// bit 6.
candidate_iterator_t first_bit5_marked_candidate(candidate_iterator_t first,
                                                 candidate_iterator_t last);
// Option and its skill id equals `skill_id`.
candidate_iterator_t find_candidate_of_skill(candidate_iterator_t first, candidate_iterator_t last,
                                             std::int32_t skill_id);

}  // namespace tavrin::battle::logic
