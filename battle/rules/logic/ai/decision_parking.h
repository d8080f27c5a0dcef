#pragma once

// Standing a unit on the cell reserved for it for the length of a decision,
// and the switches of the act scoring.
//
// A grade-2 enemy taken off the floor by a reservation (the second dungeon
// record's kind-3 reservations: value a the unit's serial, d and e its
// return cell) is parked on that return cell while it decides; the token
// puts its footprint back when released or destroyed.

#include <cstdint>
#include <memory>

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// A relocation token: the parked unit and the top-left cell of its
// footprint before it was parked.
class parked_unit_t {
public:
    parked_unit_t(const std::shared_ptr<unit::unit_t>& unit, std::int32_t x0, std::int32_t y0);
    // Releases: a token is never dropped with its unit left on the reserved
    // cell.
    ~parked_unit_t();
    parked_unit_t(const parked_unit_t&) = delete;
    parked_unit_t& operator=(const parked_unit_t&) = delete;

    // When the unit still exists its footprint goes back to x0, y0 (size
    // kept); afterwards the token refers to nothing, so a second release
    // does nothing.
    void release();

    std::weak_ptr<unit::unit_t> unit;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
};

// Empties `slot` (releasing a token it held); then, for a unit of enemy
// side grade 2 only, the first kind-3 reservation (key order) whose value a
// is the unit's serial moves the footprint to its cell (d, e; size kept)
// and leaves a token for the old cell in `slot`.
void park_at_reserved_cell(std::unique_ptr<parked_unit_t>& slot, unit::unit_t& unit);

// The act scoring's preset facing (-1 none) and its three switches.
struct score_options_t {
    std::int32_t direction = -1;
    bool basic_only = false;
    bool clear_plan = true;
    bool plan_aware = true;
};

}  // namespace tavrin::battle::logic
