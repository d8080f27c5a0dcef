#pragma once

// The appraisal (effect kind 36): identifies unidentified entries of the
// party's bag, every one of them (the row's float at byte 52 is NaN) or one
// picked from the dungeon record's item-choice generator (a number). An
// identified item kind stays known for the rest of the game through the
// act's identified set.
//
// An entry is unidentified when bit 4 of its flags is clear and either
// bit 3 is set, or neither is and its record does not mark the item known
// by default (or it has no record). Identifying clears bit 3 and sets
// bit 4. Empty entries (item id 0) are never appraised.
//
// Lines are battle texts of group 2 without markup, moment-4 lines taking
// the text by move: 103 "<item>" identified, 152 nothing to appraise, 153
// the appraisal missed.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::logic {

// Kind 36.
class appraise_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~appraise_t() override;
    // hit_code(target) == 0.
    bool is_hit(target_t& target) override;
    // Mode all: with a hit (grade 2 or more and is_hit) every unidentified
    // entry in bag order goes into the identified set, is identified and
    // gets a line; true. Without a hit false, nothing changed.
    // Mode one: no candidate: line 152, false. Otherwise one pick among the
    // candidates (uniform, one draw of the item-choice generator, the
    // dungeon record taken for a change); a miss: line 153, false; a hit:
    // the picked entry's id into the identified set, every bag entry of
    // that id identified, one line 103 naming the picked entry; true.
    bool compute(act::subject_t& subject, target_t& target) override;

    // 1 for a down or object-like unit; with a rate, 1 when the bag holds
    // nothing to appraise (the scan stops at an empty entry, an entry
    // forced unidentified, or an unidentified one whose record is not known
    // by default); else the cache, then the roll
    // (battle/rules/logic/action/vitals/hit_roll.h).
    std::int32_t hit_code(target_t& target);
};

// Whether the entry counts as unidentified for the appraisal.
bool appraisable(const data::item_t& entry);
// Identifies the entry: bit 3 cleared, bit 4 set (identification state 2).
void identify_entry(data::item_t& entry);

}  // namespace tavrin::battle::logic
