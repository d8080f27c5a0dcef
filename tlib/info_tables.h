#pragma once

// The game-data tables that the foundation itself looks into: units, skills
// and race numbers, with their lookups. Records are used in place in the
// loaded table files (tlib/fld_table.h); only the fields read here are named.

#include <cstdint>

#include "tlib/fld_record.h"
#include "tlib/fld_table.h"

namespace tavrin::info {

// The 76-byte record of the unit table "btUnit": every unit and every item.
struct unitinf_t : fld::record_bytes_t<76> {
    std::int32_t id() const noexcept { return i32_at(0); }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const unitinf_t& a, const unitinf_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

// The 88-byte record of the skill table "btSkill": the rows of one skill
// share its id and keep their file order.
struct skillinf_t : fld::record_bytes_t<88> {
    std::int32_t id() const noexcept { return i32_at(0); }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const skillinf_t& a, const skillinf_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
};

// The 12-byte record of the race-number table "btRaceNo": a class code, an
// id and a value.
struct racenoinf_t : fld::record_bytes_t<12> {
    std::uint32_t class_code() const noexcept { return u32_at(0); }
    std::uint32_t id() const noexcept { return u32_at(4); }
    std::int32_t value() const noexcept { return i32_at(8); }
    // The first eight bytes as one little-endian number: id, then class code.
    std::uint64_t key() const noexcept { return u64_at(0); }

    // By id and then class code, both unsigned.
    struct fld_less {
        bool operator()(const racenoinf_t& a, const racenoinf_t& b) const noexcept {
            return a.key() < b.key();
        }
    };
};

static_assert(sizeof(unitinf_t) == 76 && sizeof(skillinf_t) == 88 && sizeof(racenoinf_t) == 12);

using unit_table_t = fld_t<unitinf_t, unitinf_t::fld_less>;
using skill_table_t = fld_t<skillinf_t, skillinf_t::fld_less>;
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

// The value of the race-number record with `id` and the class code 0x40002;
// 0 when there is none.
std::int32_t find_raceno(std::int32_t id);

}  // namespace tavrin::info
