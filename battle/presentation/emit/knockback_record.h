#pragma once

// The knock-back record of a unit a knock-back moved (or that stopped
// another unit's flight), as the act's snapshots keep it and the
// presentation reads it.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"

namespace tavrin::battle::act {
class crash_timing_t;
struct crash_record_t;
}  // namespace tavrin::battle::act

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// What the knock-back action hands over besides the unit.
struct knockback_values_t {
    std::array<double, 4> times{};
    std::int32_t value = 0;
    // The unit's footprint before the push.
    h_rect_t<std::int32_t> from{};
    // The push direction, 0 to 7.
    std::int32_t direction = -1;
    std::int32_t state = 0;
    std::int32_t cause = 0;
    // The record is the one of a unit that ran into something (its own
    // crash), not of a unit that was run into.
    std::uint8_t first = 0;
    // The unit cannot be pushed on: a wall or a fixed unit stopped the
    // flight.
    std::uint8_t wall = 0;
};

// A new record: the values in order, `started` false, the unit's serial,
// its current record's id and row, its side word and its current footprint
// as the to footprint; the motion handle is taken only when it is set, and
// `not_first` is 1 exactly when `first` is 0.
std::unique_ptr<act::crash_record_t> make_knockback_record(
    const std::weak_ptr<const act::crash_timing_t>& motion, const unit::unit_t& unit,
    const knockback_values_t& values);

}  // namespace tavrin::battle::logic
