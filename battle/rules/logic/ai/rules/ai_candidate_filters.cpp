/*
 * Sorts and searches a unit's candidate skills by the flag bits, kind, range and weight found in
 * the skill table. The routines work on a range of the caller's vector and change at most its
 * order, never its size, so after a keep or remove the caller still has to erase from the returned
 * iterator on. Most tests look only at the first row of a skill id, through candidate_skill. The
 * bit searches share two layered helpers that hand the row they found back to the caller.
 */
#include "battle/rules/logic/ai/rules/ai_candidate_filters.h"

#include <algorithm>
#include <span>

#include "battle/rules/unit/unit.h"
#include "gamedata/tables/tables.h"
#include "tlib/skill_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t filter_basic_class = info::skillinf_t::default_basic_attack;
// This range id stands for the unit's own basic attack and has to be replaced by the real one
// before it is compared.
constexpr std::int32_t filter_own_basic_class = info::skillinf_t::no_range;

// Either bit is enough. Some routines demand the mark and others reject it, so a change here moves
// skills between both groups.
bool filter_marked(const info::skillinf_t& skill) {
    return (skill.u8_at(84) & 0x80u) != 0 || (skill.u8_at(80) & 0x40u) != 0;
}

// `skill` is written only once the entry and id tests pass, and may then be null. Callers may use
// it only after a true result.
bool filter_bit_find(const skill_candidate_t& candidate, std::uint8_t bit,
                     const info::skillinf_t*& skill) {
    if (!candidate.entry || candidate.entry.skill_id() == 0) {
        return false;
    }
    skill = candidate_skill(candidate);
    return skill != nullptr && (skill->u8_at(84) & bit) != 0;
}

bool filter_unmarked_bit(const skill_candidate_t& candidate, std::uint8_t bit,
                         const info::skillinf_t*& skill) {
    // The order matters: the mark test dereferences the row, which is known to exist only when the
    // bit search succeeded.
    return filter_bit_find(candidate, bit, skill) && !filter_marked(*skill);
}

}  // namespace

const info::skillinf_t* candidate_skill(const skill_candidate_t& candidate) {
    if (!candidate.entry) {
        return nullptr;
    }
    // The result points at the table's own row, so the caller does not own it.
    const std::span<const info::skillinf_t> rows = info::skillinf_range(candidate.entry.skill_id());
    return rows.empty() ? nullptr : &rows.front();
}

candidate_iterator_t keep_marked_candidates(candidate_iterator_t first, candidate_iterator_t last) {
    return std::remove_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = candidate_skill(candidate);
        return skill == nullptr || !filter_marked(*skill);
    });
}

candidate_iterator_t keep_known_candidates(candidate_iterator_t first, candidate_iterator_t last) {
    return std::remove_if(first, last, [](const skill_candidate_t& candidate) {
        return candidate_skill(candidate) == nullptr;
    });
}

candidate_iterator_t remove_type2_candidates(candidate_iterator_t first,
                                             candidate_iterator_t last) {
    return std::remove_if(first, last, [](const skill_candidate_t& candidate) {
        if (!candidate.entry) {
            return true;
        }
        // Unlike its neighbours this looks through all rows of the id, so a skill with rows of
        // kind 1 and kind 2 is removed. An id with no rows matches nothing and is kept.
        const auto rows = info::skillinf_range(candidate.entry.skill_id());
        return std::any_of(rows.begin(), rows.end(),
                           [](const info::skillinf_t& row) { return row.kind() == 2; });
    });
}

candidate_iterator_t remove_candidates_of_skill(candidate_iterator_t first,
                                                candidate_iterator_t last, std::int32_t skill_id) {
    // The table is not consulted, so an id without any row is removed as well.
    return std::remove_if(first, last, [skill_id](const skill_candidate_t& candidate) {
        return candidate.entry && candidate.entry.skill_id() == skill_id;
    });
}

candidate_iterator_t partition_strong_candidates(candidate_iterator_t first,
                                                 candidate_iterator_t last) {
    return std::partition(first, last, [](const skill_candidate_t& candidate) {
        // Written as a negated comparison so that a weight that is not a number also fails. A
        // weight of exactly 100 passes.
        if (!candidate.entry || !(candidate.entry.weight() >= 100.0f)) {
            return false;
        }
        const info::skillinf_t* skill = candidate_skill(candidate);
        // Only the bit in byte 84 rules a skill out here. One marked solely through byte 80 still
        // counts as strong.
        return skill != nullptr && (skill->u8_at(84) & 0x80u) == 0;
    });
}

candidate_iterator_t first_non_basic_candidate(candidate_iterator_t first,
                                               candidate_iterator_t last,
                                               const unit::unit_t& unit) {
    return std::find_if(first, last, [&unit](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = candidate_skill(candidate);
        if (skill == nullptr) {
            return false;
        }
        std::int32_t attack_class = skill->range_id();
        // If the row defers to the unit's own attack and that attack has the default range, the
        // candidate counts as basic and is passed over. With another range it is a match.
        if (attack_class == filter_own_basic_class) {
            attack_class = unit.basic_attack().range_id;
        }
        return attack_class != filter_basic_class;
    });
}

candidate_iterator_t first_flag78_candidate(candidate_iterator_t first, candidate_iterator_t last) {
    // Neither the mark nor a skill id of 0 is tested here, in contrast to the bit searches below.
    return std::find_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = candidate_skill(candidate);
        return skill != nullptr && (skill->u8_at(78) & 0x01u) != 0;
    });
}

candidate_iterator_t first_bit4_candidate(candidate_iterator_t first, candidate_iterator_t last) {
    return std::find_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = nullptr;
        return filter_unmarked_bit(candidate, 0x10u, skill);
    });
}

candidate_iterator_t first_bit5_candidate(candidate_iterator_t first, candidate_iterator_t last) {
    return std::find_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = nullptr;
        return filter_unmarked_bit(candidate, 0x20u, skill);
    });
}

candidate_iterator_t first_bit5_type2_candidate(candidate_iterator_t first,
                                                candidate_iterator_t last) {
    return std::find_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = nullptr;
        // The kind is that of the first row alone, so this can disagree with
        // remove_type2_candidates when only a later row has kind 2.
        return filter_unmarked_bit(candidate, 0x20u, skill) && skill->kind() == 2;
    });
}

candidate_iterator_t first_bit5_marked_candidate(candidate_iterator_t first,
                                                 candidate_iterator_t last) {
    return std::find_if(first, last, [](const skill_candidate_t& candidate) {
        const info::skillinf_t* skill = nullptr;
        // The mark test is the reverse of the one in first_bit5_candidate, so a candidate can
        // satisfy one of the two searches but not both.
        return filter_bit_find(candidate, 0x20u, skill) && filter_marked(*skill);
    });
}

candidate_iterator_t find_candidate_of_skill(candidate_iterator_t first, candidate_iterator_t last,
                                             std::int32_t skill_id) {
    // Compares ids without a table lookup, so a candidate is found even when its skill has no row.
    return std::find_if(first, last, [skill_id](const skill_candidate_t& candidate) {
        return candidate.entry && candidate.entry.skill_id() == skill_id;
    });
}

}  // namespace tavrin::battle::logic
