#pragma once

// The rules of the two step behaviours a computer-controlled unit's AI
// state holds (battle/rules/unit/state/logic_state.h): the side step (passive
// kind 157) reacts to a unit in the same room that stands next to it, the
// back step (passive kind 158) steps away from an adjacent unit when the
// cell behind it is free. Also the direction away from another unit.
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "battle/rules/unit/state/logic_state.h"

namespace tavrin::battle::logic {

// The eighth direction pointing from the centre of `other`'s footprint
// through the centre of `unit`'s: the direction of the vector from the
// unit's centre to the other's, turned by half a turn. -1 when the centres
// coincide, or when either is unset or not finite.
std::int32_t direction_away(const unit::unit_t& unit, const unit::unit_t& other);

class side_step_t::data_t final : public bs_step_t::data_t {
public:
    data_t(const unit::unit_t& unit, std::int32_t kind) : bs_step_t::data_t(unit, kind) {}

    // Both footprints stand in the same room (not -1).
    bool applies(unit::unit_t& unit, unit::unit_t& other) override;
    // 1 when the footprints overlap or touch, else -1.
    std::int32_t judge(unit::unit_t& unit, unit::unit_t& other) override;
};

class back_step_t::data_t final : public bs_step_t::data_t {
public:
    // The base's chance, and the non-zero values of the unit's rows of
    // `kind`, sorted without repeats.
    data_t(const unit::unit_t& unit, std::int32_t kind);

    // Sets check_allies; false when the unit holds passive group
    // 0x24000004.
    bool applies(unit::unit_t& unit, unit::unit_t& other) override;
    // -1 unless the footprints overlap or touch. Once after applies: 0 when
    // the first player-side unit (serial order) that is alive, not free for
    // command and whose basic attack's range is not 0x22000001 stands next
    // to the unit. -1 when `other` holds an excluded group. Then 1 when the
    // footprint one cell away from `other` may stand (occupancy mode 1),
    // else -1.
    std::int32_t judge(unit::unit_t& unit, unit::unit_t& other) override;

    std::vector<std::int32_t> excluded_groups;
    bool check_allies = false;
};

}  // namespace tavrin::battle::logic
