#pragma once

// The HP-change record of a turn end and its application. The turn-end
// steps fill the record (every single change in order, their sum, the
// kind and killer record of the first loss, and two presentation delays);
// apply_hp_change sets the unit's HP from it, records the gauge and the
// pop-up numbers and, when the unit falls, its death presentation.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "battle/presentation/act/order.h"

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// The killer record of a loss: the unit record id of the killer and its
// `friendly` and `hostile` bytes (8 bytes: id, friendly, hostile, two
// spare). All zero when the loss has no killer.
struct killer_record_t {
    std::int32_t record_id = 0;
    std::uint8_t friendly = 0;
    std::uint8_t hostile = 0;
    std::array<std::uint8_t, 2> spare{};

    bool empty() const { return record_id == 0 && friendly == 0 && hostile == 0; }
    friend bool operator==(const killer_record_t&, const killer_record_t&) = default;
};

// A plain value made by the caller.
struct hp_change_t {
    // The unit's maximum HP, fetched on first need (NaN until then).
    double max_hp = std::numeric_limits<double>::quiet_NaN();
    // Sum of all changes; negative is a net loss.
    std::int32_t total = 0;
    // Every single change in the order it was made.
    std::vector<std::int32_t> changes;
    // Kind of the first loss: 5 reflected or hazard damage, 3 other
    // condition losses, 1 poison, 1 or 0 hug drain, 4 the accumulator; -1
    // while there was no loss.
    std::int32_t cause = -1;
    // Killer record of the first loss (zero when none).
    killer_record_t cause_data;
    // Presentation delay before the HP display, seconds.
    double wait_a = 0.0;
    // Additional delay before the pop-up numbers, seconds.
    double wait_b = 0.0;
};

// Applies `record` to `unit`: HP set (protected on a difficulty that keeps
// friendly units at 1 HP, `total` then corrected; a gain stops at the
// maximum, at least 1, while the gauge's requested change stays `total`), the HP gauge order when
// `total` is not 0, one pop-up per change 0.25 s apart (none for a
// surviving unit whose actor is still busy), and on death (raw HP below
// 1): the unit leaves the battle's unit map, its death line (unless the
// record's byte 0x45 bit 0x40), death voice (byte 0x46 bit 0x20), death
// motion and, for a unit with `hostile` bit 0x02, the group death. A
// surviving unit that has just entered a pinch queues its kind-148
// passive skills once. `viewer` may be null. True when the unit died in
// this call; the caller keeps the unit alive through its own handle.
bool apply_hp_change(act::order_list_t& orders, unit::unit_t& unit, hp_change_t& record,
                     unit::unit_t* const& viewer);

}  // namespace tavrin::battle::logic
