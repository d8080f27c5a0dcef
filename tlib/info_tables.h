#pragma once

// The game-data tables that the foundation itself looks into: units, skills
// and race numbers, with their lookups. Records are used in place in the
// loaded table files (tlib/fld_table.h); only the fields read here are named.

#include <cstddef>
#include <cstdint>

#include "tlib/fld_record.h"
#include "tlib/fld_table.h"

namespace tavrin::info {

// Writes each record's position in the file, 0, 1, 2 ..., into its 32-bit
// order field at byte `Offset`, whatever the file held there. Runs before
// the sort, so the field keeps the authoring order afterwards.
template <std::size_t Offset>
struct file_position_numbering_t {
    template <class Record>
    void operator()(Record* first, Record* last) const noexcept {
        std::uint32_t position = 0;
        for (Record* record = first; record != last; ++record) {
            record->set_u32_at(Offset, position++);
        }
    }
};

// The 76-byte record of the unit table "btUnit": every unit and every item.
struct unitinf_t : fld::record_bytes_t<76> {
    static constexpr std::size_t order_offset = 64;

    std::int32_t id() const noexcept { return i32_at(0); }
    // The record's position in the file (written at load).
    std::int32_t order() const noexcept { return i32_at(order_offset); }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const unitinf_t& a, const unitinf_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
    // The post-load numbering of the order field.
    using recorde_order_t = file_position_numbering_t<order_offset>;
};

// The 88-byte record of the skill table "btSkill": the rows of one skill
// share its id and keep their file order.
struct skillinf_t : fld::record_bytes_t<88> {
    static constexpr std::size_t order_offset = 24;

    std::int32_t id() const noexcept { return i32_at(0); }
    // The row's position in the file (written at load).
    std::int32_t order() const noexcept { return i32_at(order_offset); }

    // By id, signed, ascending.
    struct fld_less {
        bool operator()(const skillinf_t& a, const skillinf_t& b) const noexcept {
            return a.id() < b.id();
        }
    };
    // The post-load numbering of the order field.
    using recorde_order_t = file_position_numbering_t<order_offset>;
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

// The value of the race-number record with `id` and the class code 0x40002;
// 0 when there is none.
std::int32_t find_raceno(std::int32_t id);

}  // namespace tavrin::info
