#pragma once

// The orderings and writers that the screen's floor and unit dumps and its
// per-turn flow share. Every comparator is a strict weak ordering, NaN
// included, so std::sort may take it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/math/horizontal.h"

namespace tavrin::data {
struct item_t;
}

namespace tavrin::battle::unit {
class lower_t;
class unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle {

// The dump key of a unit {value, flag}: {-1, 0} for the player (bit 0 of
// the ally byte), {party order, spawn flag} for a companion (bit 1 and a
// companion unit), else {0x7FFFFFFF, 0}.
std::pair<std::int32_t, bool> unit_dump_key(const unit::unit_t& unit);
// Units whose flag is clear first; then the smaller value; equal keys by
// the current record's id, smaller first.
bool unit_dump_before(const unit::unit_t* a, const unit::unit_t* b);

// Floor objects: by record id; two items then by item id, flag word and,
// for a stackable entry (even flag word), stack and rot (a NaN rot after
// every number), for a unique one its owner; then by name; last by serial.
bool lower_dump_before(const unit::lower_t* a, const unit::lower_t* b);

// An object with its flag byte, as the per-turn flow collects them.
struct weak_lower_entry_t {
    std::weak_ptr<unit::lower_t> object;
    std::uint8_t flag = 0;
};
struct shared_lower_entry_t {
    std::shared_ptr<unit::lower_t> object;
    std::uint8_t flag = 0;
};

// The larger category (the current record's kind) first; an expired
// object or one without a record counts as category 0.
bool object_category_before(const std::weak_ptr<unit::lower_t>& a,
                            const std::weak_ptr<unit::lower_t>& b);
bool lower_category_before(const weak_lower_entry_t& a, const weak_lower_entry_t& b);

// Orders entries by the single-precision distance of their cell from a
// reference point, farthest first. An unset cell coordinate (0x80000000)
// gives a NaN distance; such entries go last, in any order among
// themselves.
struct farther_from_t {
    horizontal_t<float> point;
    bool operator()(const shared_lower_entry_t& a, const shared_lower_entry_t& b) const;
};
// The distance farther_from_t sorts by; NaN for an unset coordinate or a
// missing object.
float distance_from(const unit::lower_t* object, horizontal_t<float> point);

// The next representable double towards plus infinity.
double next_up(double value);

// Appends " LABEL:XY" to `out`, X and Y the offsets as integers with "+"
// before a value that is not negative, unless both are 0. Each value is
// stepped one unit in the last place away from zero and then truncated
// towards zero, so that 1.9999999999999998 counts as 2; out-of-range values
// saturate and NaN counts as 0.
void write_cell_offset(std::u16string& out, std::u16string_view label, double dx, double dy);
// The integer write_cell_offset writes for one value.
std::int32_t cell_offset_value(double value);

// The unit dump's item list: each call appends the separator (empty at
// first) and the entry's name, then the separator becomes ",".
struct join_item_names_t {
    std::u16string& out;
    std::u16string_view separator{};
    void operator()(const data::item_t& entry);
};

}  // namespace tavrin::battle
