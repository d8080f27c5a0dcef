#pragma once

// The game-data tables that the foundation itself looks into: units, skills
// and race numbers, with their lookups. Records are used in place in the
// loaded table files (tlib/fld_table.h); the unit and skill records are laid
// out in tlib/unit_record.h and tlib/skill_record.h.

#include <cstddef>
#include <cstdint>

#include "tlib/fld_record.h"
#include "tlib/fld_table.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::info {

// The 12-byte record of the race-number table "btRaceNo": a version, an id
// and the race number of the id.
struct racenoinf_t : fld::record_bytes_t<12> {
    // The version the lookups ask for.
    static constexpr std::uint32_t current_version = 0x40002;

    // The low half of the key.
    std::uint32_t version() const noexcept { return u32_at(0); }
    // The high half of the key: the id looked up.
    std::uint32_t id() const noexcept { return u32_at(4); }
    // An id of the same race.
    std::int32_t race_number() const noexcept { return i32_at(8); }
    // The first eight bytes as one little-endian number: id high, version
    // low.
    std::uint64_t key() const noexcept { return u64_at(0); }

    // By id and then version, both unsigned.
    struct fld_less {
        bool operator()(const racenoinf_t& a, const racenoinf_t& b) const noexcept {
            return a.key() < b.key();
        }
    };
};

static_assert(sizeof(racenoinf_t) == 12);

using unit_table_t = fld_t<unitinf_t, unitinf_t::fld_less, unitinf_t::recorde_order_t>;
using skill_table_t = fld_t<skillinf_t, skillinf_t::fld_less, skillinf_t::recorde_order_t>;
using raceno_table_t = fld_t<racenoinf_t, racenoinf_t::fld_less>;

// The process-wide tables.
extern unit_table_t unit_table;
extern skill_table_t skill_table;
extern raceno_table_t raceno_table;

// The first unit record (in file order) with `id`; null when there is none,
// also when the table is empty or its file cannot be loaded.
const unitinf_t* find_unitinf(std::int32_t id);

// The first skill row (in file order) with `id`, or null.
const skillinf_t* find_skillinf(std::int32_t id);
// The same lookup for an id passed by reference.
inline const skillinf_t* find_skillinf_by_ref(const std::int32_t& id) {
    return find_skillinf(id);
}

// The race number of the record with the key (`id`, 0x40002); 0 when there
// is none: records of the id under any other version do not count.
std::int32_t find_raceno(std::int32_t id);
// The game-data name of the same lookup.
inline std::int32_t find_racenoinf(std::int32_t id) {
    return find_raceno(id);
}

}  // namespace tavrin::info
