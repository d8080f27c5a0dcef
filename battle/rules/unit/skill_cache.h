#pragma once

// The records of the two skill caches every unit keeps: its basic attack
// and its usable-skill tables. The caches are built and dropped by the
// unit's stat and passive code; this header only lays them out.

#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/tables/unit_records.h"
#include "tlib/fld_record.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {

// One usable skill: a learn entry (of the unit's master record, or one the
// unit owns), a word and a flag.
using skill_candidate_t = info::skill_entry_t;

}  // namespace tavrin::battle::logic

namespace tavrin::battle::unit {

// A learn entry owned by a unit, in the layout of the master record's
// entries so that an info::learn_entry_ref_t can point at it: skill id,
// int16 lowest level, int16 level bound, float use rate.
struct learn_entry_t : fld::record_bytes_t<12> {
    learn_entry_t() = default;
    learn_entry_t(std::int32_t skill_id, std::int16_t lowest, std::int16_t bound, float use_rate) {
        set_i32_at(0, skill_id);
        set_i16_at(4, lowest);
        set_i16_at(6, bound);
        set_f32_at(8, use_rate);
    }

    info::learn_entry_ref_t ref() const noexcept { return info::learn_entry_ref_t(bytes); }
};

// The usable-skill table: the candidates and their reach.
struct skill_table_t {
    std::vector<logic::skill_candidate_t> candidates;
    std::int32_t reach = 0;
};

// One of the unit's two usable-skill caches: a word (the nesting depth of
// the table builder in the ordinary slot; unused in the nested one), the
// slot's basic-attack substitute entry, the flag the table was built under
// and the table.
struct skill_cache_t {
    std::int32_t word = 0;
    learn_entry_t substitute;
    std::int32_t flag = 0;
    std::unique_ptr<skill_table_t> table;
};

// The cached basic attack: the skill id, its skill record (null when the
// skill table has none) and its range id (the record's word at 12, or
// 0x22000001 without a record).
struct basic_attack_t {
    std::int32_t skill_id = 0;
    const info::skillinf_t* record = nullptr;
    std::int32_t range_id = 0;
};

}  // namespace tavrin::battle::unit
