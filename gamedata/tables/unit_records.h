#pragma once

// The growth, level and master records beside the unit records
// (tlib/unit_record.h), and what is computed directly on them: stats grown
// to a level and the skills a unit has learned at a level and youriki rank.
// Records are read in place (tlib/fld_record.h); all fields little-endian.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tlib/fld_record.h"
#include "tlib/unit_record.h"

namespace tavrin::info {

// Four stats as doubles; the first is hit points.
using stat_block_t = std::array<double, 4>;

// A reference to a 12-byte learn entry inside a loaded record: i32 skill id
// (0 = empty), i16 from, i16 to, and a 32-bit value carried with the entry
// (a float weight in deviltry records). It stays valid as long as the record
// it points into.
class learn_entry_ref_t {
public:
    // The `from` that marks a rank-bound entry; its `to` is then the rank.
    static constexpr std::int16_t rank_bound_mark = 0x7FFF;

    constexpr learn_entry_ref_t() noexcept = default;
    explicit constexpr learn_entry_ref_t(const unsigned char* bytes) noexcept : bytes_(bytes) {}

    std::int32_t skill_id() const noexcept { return fld::load_i32(bytes_); }
    std::int16_t from() const noexcept {
        return static_cast<std::int16_t>(fld::load_u16(bytes_ + 4));
    }
    std::int16_t to() const noexcept {
        return static_cast<std::int16_t>(fld::load_u16(bytes_ + 6));
    }
    std::int32_t carried() const noexcept { return fld::load_i32(bytes_ + 8); }
    float weight() const noexcept { return std::bit_cast<float>(fld::load_u32(bytes_ + 8)); }
    // Whether the entry unlocks by youriki rank rather than by level.
    bool is_rank_bound() const noexcept { return from() == rank_bound_mark; }
    // The rank that unlocks the entry: `to` for a rank-bound entry, else
    // 0x7FFF.
    std::int32_t rank_bound() const noexcept { return is_rank_bound() ? to() : rank_bound_mark; }

    const unsigned char* bytes() const noexcept { return bytes_; }
    explicit operator bool() const noexcept { return bytes_ != nullptr; }
    friend bool operator==(learn_entry_ref_t a, learn_entry_ref_t b) noexcept {
        return a.bytes_ == b.bytes_;
    }

private:
    const unsigned char* bytes_ = nullptr;
};

// An element of the learned-skill and deviltry lists: {learn entry, 32-bit
// value, flag byte}.
struct skill_entry_t {
    learn_entry_ref_t entry;
    std::int32_t value = 0;
    std::uint8_t flag = 1;

    friend bool operator==(const skill_entry_t&, const skill_entry_t&) = default;
};

// The 72-byte record of the growth table "btGrow", ordered by id.
struct growinf_t : fld::signed_id_record_t<72> {
    // The per-stat growth rate (i 0 to 3), multiplied by the base stat.
    double rate(std::size_t i) const noexcept { return f64_at(8 + 8 * i); }
    // The per-stat increment (i 0 to 3), multiplied by the level.
    double increment(std::size_t i) const noexcept { return f64_at(40 + 8 * i); }

    // The stats at `level` from the base stats b: b at level 1 or below,
    // otherwise b + the sum for l = 2..level of (b * rate + increment * l),
    // each step adding b * rate first and then increment * l.
    static stat_block_t stats_at_level(std::int32_t level, const stat_block_t& base,
                                       const growinf_t& growth) noexcept;
};

// The 12-byte record of the level table "btLevel", kept in file order: the
// row index is the level (row 0 unused for thresholds).
struct levelinf_t : fld::record_bytes_t<12> {
    // Added to a defeated unit's experience award (the double at byte 0).
    double experience_bonus() const noexcept { return f64_at(0); }
    // The cumulative experience that reaches the row's level (byte 8);
    // 0x7FFFFFFF for a level that cannot be reached.
    std::int32_t threshold() const noexcept { return i32_at(8); }
};

// The 128-byte record of the master table "btMaster", ordered by the
// learner's unit id: ten learn entries from byte 8.
struct masterinf_t : fld::signed_id_record_t<128> {
    static constexpr std::size_t entry_count = 10;

    std::int32_t unit_id() const noexcept { return id(); }
    // Learn entry `i` (0 to 9).
    learn_entry_ref_t entry(std::size_t i) const noexcept {
        return learn_entry_ref_t(bytes + 8 + 12 * i);
    }
};

static_assert(sizeof(growinf_t) == 72 && sizeof(levelinf_t) == 12 && sizeof(masterinf_t) == 128);

// The skills the unit learns by `level` and youriki `rank`, in entry order:
// every non-empty entry of its master record whose window holds the level
// (from <= level < to), or whose rank bound is at most the rank; each as
// {entry, 0, 1}. Empty for unit id 0 and without a master record.
std::vector<skill_entry_t> learned_skills(std::int32_t unit_id, std::int32_t level,
                                          std::int32_t rank);

}  // namespace tavrin::info

namespace tavrin::data {

// The unit record's four base stats grown to `level` through the growth
// record of its growth id; the base stats themselves when that record is
// missing.
info::stat_block_t compute_unit_stats(const info::unitinf_t& unit, std::int32_t level);

}  // namespace tavrin::data
