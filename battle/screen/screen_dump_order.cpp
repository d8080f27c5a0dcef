// The dump orderings, the distance and category sorts and the offset writer.

#include "battle/screen/screen_dump_order.h"

#include <cmath>
#include <limits>

#include "base/format.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/unit.h"
#include "gamedata/items/item_name.h"
#include "gamedata/state/item_entry.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

constexpr std::int32_t unset_coordinate = static_cast<std::int32_t>(0x80000000u);

// An object without a record counts as id 0, so the comparators need no null check for it.
std::int32_t record_id(const unit::object_t& object) {
    return object.record != nullptr ? object.record->id() : 0;
}

// a < b for floats with NaN after every number.
bool float_before(float a, float b) {
    // Two NaNs are before each other in neither direction and so count as equal, which a strict
    // weak ordering needs.
    if (std::isnan(a) || std::isnan(b)) {
        return !std::isnan(a) && std::isnan(b);
    }
    return a < b;
}

}  // namespace

// Bit 0 is tested first, so a unit with both bits gets the player's key. A unit with bit 1 that is
// not a companion unit falls through to the last key.
std::pair<std::int32_t, bool> unit_dump_key(const unit::unit_t& unit) {
    if ((unit.side.ally & 0x01) != 0) {
        return {-1, false};
    }
    if ((unit.side.ally & 0x02) != 0) {
        if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&unit)) {
            return {valet->party_order(), valet->spawn_flag()};
        }
    }
    return {0x7FFFFFFF, false};
}

bool unit_dump_before(const unit::unit_t* a, const unit::unit_t* b) {
    const auto [a_value, a_flag] = unit_dump_key(*a);
    const auto [b_value, b_flag] = unit_dump_key(*b);
    // The flag outranks the value: keys {-1, 0}, {1, 0}, {0x7FFFFFFF, 0} and {0, 1} sort in just
    // that order, so a flagged companion comes after even the units with the largest value.
    // Neither pointer may be null.
    if (a_flag != b_flag) {
        return !a_flag;
    }
    if (a_value != b_value) {
        return a_value < b_value;
    }
    return record_id(*a) < record_id(*b);
}

bool lower_dump_before(const unit::lower_t* a, const unit::lower_t* b) {
    const std::int32_t a_id = record_id(*a);
    const std::int32_t b_id = record_id(*b);
    if (a_id != b_id) {
        return a_id < b_id;
    }
    const auto* a_item = dynamic_cast<const unit::litem_t*>(a);
    const auto* b_item = dynamic_cast<const unit::litem_t*>(b);
    if (a_item != nullptr && b_item != nullptr) {
        const data::item_t& x = a_item->item;
        const data::item_t& y = b_item->item;
        if (x.id != y.id) {
            return x.id < y.id;
        }
        if (x.flags != y.flags) {
            return x.flags < y.flags;
        }
        // The flag words are equal at this point, so testing one entry's bit decides for both.
        if ((x.flags & data::item_unique) == 0) {
            if (x.stack != y.stack) {
                return x.stack < y.stack;
            }
            // A NaN rot would make the sort's order undefined: it goes after
            // every number.
            if (float_before(x.rot, y.rot) || float_before(y.rot, x.rot)) {
                return float_before(x.rot, y.rot);
            }
        } else if (x.owner != y.owner) {
            return x.owner < y.owner;
        }
        // The names are fetched just for items that tie on all the fields above.
        const unit::wide_text_t a_name = a_item->name();
        const unit::wide_text_t b_name = b_item->name();
        if (a_name != b_name) {
            return a_name < b_name;
        }
    }
    // The last tie-break: it gives otherwise equal objects a fixed order, which std::sort alone
    // does not promise.
    return a->serial < b->serial;
}

bool object_category_before(const std::weak_ptr<unit::lower_t>& a,
                            const std::weak_ptr<unit::lower_t>& b) {
    // The lock keeps the object alive while its record is read. The category is read anew at each
    // comparison, so no object may expire or change its record during a sort.
    const auto category = [](const std::weak_ptr<unit::lower_t>& weak) {
        const std::shared_ptr<unit::lower_t> object = weak.lock();
        return object != nullptr && object->record != nullptr ? object->record->kind() : 0;
    };
    return category(a) > category(b);
}

// The flag byte takes no part in the order.
bool lower_category_before(const weak_lower_entry_t& a, const weak_lower_entry_t& b) {
    return object_category_before(a.object, b.object);
}

float distance_from(const unit::lower_t* object, horizontal_t<float> point) {
    if (object == nullptr) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // Measured from the area's x0, y0 corner: from the point (1, 2) to a corner at (4, 6) it is
    // the root of 9 + 16, which is 5.
    const auto cell = object->area();
    // One unset coordinate is enough, as the NaN carries through the sum and the root. Converted
    // as a plain number, it would pass for a real and very large distance.
    const auto coordinate = [](std::int32_t value) {
        return value == unset_coordinate ? std::numeric_limits<float>::quiet_NaN()
                                         : static_cast<float>(value);
    };
    const float dx = coordinate(cell.x0) - point.x;
    const float dy = coordinate(cell.y0) - point.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool farther_from_t::operator()(const shared_lower_entry_t& a,
                                const shared_lower_entry_t& b) const {
    // An unset cell gives NaN, which no comparison orders: it counts as the
    // farthest of all and goes last, so the sort stays well defined.
    const float da = distance_from(a.object.get(), point);
    const float db = distance_from(b.object.get(), point);
    if (std::isnan(da) || std::isnan(db)) {
        return !std::isnan(da) && std::isnan(db);
    }
    return da > db;
}

double next_up(double value) {
    return std::nextafter(value, std::numeric_limits<double>::infinity());
}

std::int32_t cell_offset_value(double value) {
    // NaN and values beyond the 32-bit range have no integer: NaN counts as
    // 0 and the others saturate, where a plain conversion is undefined.
    if (std::isnan(value) || value == 0.0) {
        return 0;
    }
    // The step makes up for a result that fell just short of a whole number: 2.9999999999999996
    // becomes 3, and its negative -3. Other values keep their whole part, as 1.5 still gives 1 and
    // 3.0 still gives 3.
    const double stepped = value > 0.0
                               ? next_up(value)
                               : std::nextafter(value, -std::numeric_limits<double>::infinity());
    const double truncated = std::trunc(stepped);
    // Both limits are exact as doubles, so whatever passes these two tests fits the cast below.
    if (truncated >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (truncated <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(truncated);
}

void write_cell_offset(std::u16string& out, std::u16string_view label, double dx, double dy) {
    const std::int32_t x = cell_offset_value(dx);
    const std::int32_t y = cell_offset_value(dy);
    // Tests the integers, not the doubles: offsets 0.4 and -0.7 write nothing, while 2.3 and -0.5
    // with the label A write " A:+2+0".
    if (x == 0 && y == 0) {
        return;
    }
    // A view need not end in a null character, which the %s below relies on, hence the copy.
    const std::u16string name(label);
    char16_t line[kFormatWideCapacity];
    // When nothing could be formatted, `out` stays as it was.
    if (FormatWide(line, u" %s:%+d%+d", name.c_str(), x, y) > 0) {
        out += line;
    }
}

// Writing the separator before the name avoids a trailing comma: names a, b and c give "a,b,c".
// The state lives in this object, so a new one on the same text starts without a comma again.
void join_item_names_t::operator()(const data::item_t& entry) {
    out += separator;
    out += data::item_display_name(entry, data::item_form::short_name);
    separator = u",";
}

}  // namespace tavrin::battle
