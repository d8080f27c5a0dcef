/*
 * Builds, copies, compares and prints item entries, which use either their unique part or their
 * stack part as bit 0 of the flags says. The constructor sets that bit from the record's kind, and
 * the other methods branch on it. normalised_flags feeds same_as, which operator== narrows
 * further, and less orders by the same normalised flags, so a new field has to reach assign and
 * the comparisons together.
 */
#include "gamedata/state/item_entry.h"

#include <cmath>
#include <limits>
#include <ostream>

#include "gamedata/state/item_rules.h"
#include "tlib/info_tables.h"

namespace tavrin::data {

item_t::item_t(const info::unitinf_t* record, std::int32_t mode) : info(record) {
    if (record == nullptr) {
        stack = 1;
        return;
    }
    id = record->id();
    // Has to come before the is_unique test below: a unique entry keeps stack 0, and count answers
    // 1 for it.
    if (is_equipment_kind(record->kind())) {
        flags |= item_unique;
    }
    if (id != 0) {
        // Mode 0 sets neither bit, which leaves the answer of is_identified to the record's
        // default.
        if (mode == 1) {
            flags |= item_unidentified;
        } else if (mode >= 2) {
            flags |= item_identified;
        }
    }
    if (!is_unique()) {
        stack = 1;
    }
}

void item_t::assign(const item_t& other) {
    id = other.id;
    info = other.info;
    flags = other.flags;
    if (other.is_unique()) {
        owner = other.owner;
        level = other.level;
        appends = other.appends;
        stack = 0;
        rot = 0.0f;
    } else {
        // Zeroed, not left alone: assigning a stack over a worn weapon must not keep the old
        // owner.
        owner = 0;
        level = 0;
        appends = {};
        stack = other.stack;
        rot = other.rot;
    }
}

std::int32_t item_t::can_equip_on(std::int32_t unit) const {
    if (unit == 0) {
        return item_code::no_unit;
    }
    if (id == 0 || info == nullptr || !is_unique()) {
        return item_code::invalid;
    }
    const std::int32_t k = info->kind();
    if (k == info::unitinf_t::kind_armour || k == info::unitinf_t::kind_accessory) {
        return item_code::allowed;
    }
    if (k != info::unitinf_t::kind_weapon) {
        return item_code::not_equipment;
    }
    // Only a weapon depends on the wearer's record; the other equipment was allowed above without
    // looking the unit up.
    const info::unitinf_t* wearer = info::find_unitinf(unit);
    if (wearer == nullptr) {
        return item_code::no_unit;
    }
    return info->fits_wearer(*wearer) ? item_code::allowed : item_code::not_equipment;
}

bool item_t::is_identified() const {
    if (id == 0) {
        return false;
    }
    if ((flags & (item_unidentified | item_identified)) != 0) {
        return (flags & item_identified) != 0;
    }
    return info != nullptr && info->identified_by_default();
}

std::int32_t item_t::use_value() const {
    return info != nullptr ? info->use_value() : std::numeric_limits<std::int32_t>::min();
}

std::uint32_t item_t::normalised_flags() const {
    // Flags 0x1 on a record known by default become 0x11, the same as a piece marked identified
    // outright, so the two are interchangeable; on another record they become 0x9.
    std::uint32_t normal = flags;
    if ((normal & (item_unidentified | item_identified)) == 0) {
        normal |=
            info != nullptr && info->identified_by_default() ? item_identified : item_unidentified;
    }
    return normal & ~item_saved_bits;
}

bool item_t::same_as(const item_t& other) const {
    if (id != other.id || normalised_flags() != other.normalised_flags()) {
        return false;
    }
    // Equal normalised flags include bit 0, so both entries have the same form here. Slots compare
    // in order: {3, 0} and {0, 3} differ.
    if (is_unique()) {
        return level == other.level && appends == other.appends;
    }
    return true;
}

bool operator==(const item_t& a, const item_t& b) {
    if (!a.same_as(b)) {
        return false;
    }
    if (a.is_unique()) {
        return a.owner == b.owner;
    }
    return a.stack == b.stack && a.rot == b.rot;
}

namespace {

// -1, 0 or 1. A NaN sorts after every number and ties with another NaN:
// comparing with < alone would give no strict weak ordering, which sorted
// containers and std::sort may crash on.
int compare_rot(float a, float b) {
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    // One NaN gives 1 - 0 = 1 or 0 - 1 = -1, two give 0.
    if (a_nan || b_nan) {
        return static_cast<int>(a_nan) - static_cast<int>(b_nan);
    }
    return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
int compare(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

bool item_t::less(const item_t& a, const item_t& b) {
    if (const int c = compare(a.id, b.id); c != 0) {
        return c < 0;
    }
    if (const int c = compare(a.normalised_flags(), b.normalised_flags()); c != 0) {
        return c < 0;
    }
    if (a.is_unique() != b.is_unique()) {
        return !a.is_unique();
    }
    if (!a.is_unique()) {
        if (const int c = compare(a.stack, b.stack); c != 0) {
            return c < 0;
        }
        return compare_rot(a.rot, b.rot) < 0;
    }
    if (const int c = compare(a.level, b.level); c != 0) {
        return c < 0;
    }
    if (const int c = compare(a.appends, b.appends); c != 0) {
        return c < 0;
    }
    return a.owner < b.owner;
}

std::ostream& operator<<(std::ostream& out, const item_t& item) {
    // std::hex stays in force on the stream, so std::dec has to follow the flags or the later
    // numbers would print in hex.
    out << "{id " << item.id << (item.info != nullptr ? "" : " (no record)") << ", flags 0x"
        << std::hex << item.flags << std::dec;
    if (item.is_unique()) {
        out << ", owner " << item.owner << ", level " << item.level << ", appends "
            << item.appends[0] << ' ' << item.appends[1];
    } else {
        out << ", stack " << item.stack << ", rot " << item.rot;
    }
    return out << '}';
}

}  // namespace tavrin::data
