#pragma once

// The order of one step of a unit's walk across the grid. The stepping
// rules record one per step with the unit's new cell and facing; the
// presentation (turn, then run to the cell) is built when the order is
// performed.

#include <cstdint>
#include <limits>

#include "battle/act/order.h"
#include "gamedata/game_ids.h"

namespace tavrin::battle::act {

class move_t : public busiable_t {
public:
    move_t() = default;
    ~move_t() override;

    // The presentation of the step is built by the move presentation; until
    // it is, a performed step changes nothing on the stage.
    void perform(stage_t& stage) override;

    // The unit's serial.
    gameid::UNIT_ID unit = 0;
    // The top-left cell of the unit's footprint after the step.
    std::int32_t cell_x = 0;
    std::int32_t cell_y = 0;
    // The facing after the step, 0..7 (odd: diagonal).
    std::int32_t direction = 0;
    // The step time in seconds (the unit record's frames / 30.0); NaN when
    // the record gives none.
    double duration = std::numeric_limits<double>::quiet_NaN();
    // The step records the rhythm of steps (a player-side step).
    bool first_step = false;
    // A companion's step; not read by the presentation.
    bool second_step = false;
    // The game may not fast-forward while the step runs (the step ended
    // beside something worth stopping for).
    bool block_fast_forward = false;
    // 0 normal, 1 fast, 2 fastest.
    std::int32_t speed_mode = 0;
    // 0, or a unit the camera regards before the step.
    gameid::UNIT_ID regard_unit = 0;
};

}  // namespace tavrin::battle::act
