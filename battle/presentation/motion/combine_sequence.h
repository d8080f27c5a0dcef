#pragma once

// The combine suborder: two units of an act combine. The first plays its
// "COMBINE" animation, turns, and moves against its partner; at the impact
// either both actors leave the field, or both are placed on new cells,
// turned, and play motion 11. An untimed suborder: every node goes to the
// act's second wait holder.

#include <cstdint>
#include <memory>

#include "battle/presentation/act/suborder.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle::act {

// Where both units stand after combining.
struct combine_placement_t {
    std::int32_t unit_x = 0;
    std::int32_t unit_y = 0;
    std::int32_t unit_direction = 0;
    std::int32_t partner_x = 0;
    std::int32_t partner_y = 0;
    std::int32_t partner_direction = 0;
};

class combine_t : public suborder_t {
public:
    combine_t(gameid::UNIT_ID unit, std::int32_t style, std::int32_t first_direction,
              std::int32_t second_direction, gameid::UNIT_ID partner, std::int32_t kept,
              std::int32_t extra, std::shared_ptr<void> held,
              std::unique_ptr<combine_placement_t> placement);
    ~combine_t() override;

    // With I = impact and S = start: the animation and the first turn at
    // once, the second turn 0.5333... s before I, the dynamic move from S
    // over I - S; at I `held` is released (then 1/60 s), and both actors
    // are erased, or, with a placement, turned, placed and play motion 11
    // at the follow (held by one token released 0.5 s after the follow
    // when a motion has no usable length). `held` is moved out: a second
    // perform does not hold it again.
    void perform(tavrin::Interface::interface_t& facade, wait_holders_t holders,
                 const timing_t* timing) override;

    gameid::UNIT_ID unit = 0;
    // Passed to the dynamic command.
    std::int32_t style = 0;
    // 0..7: the facing while preparing, and shortly before the impact.
    std::int32_t first_direction = 0;
    std::int32_t second_direction = 0;
    gameid::UNIT_ID partner = 0;
    // Kept, not read by perform.
    std::int32_t kept = 0;
    // Passed to the dynamic command.
    std::int32_t extra = 0;
    // Kept alive until the impact; may be empty.
    std::shared_ptr<void> held;
    // Null: both units leave the field.
    std::unique_ptr<combine_placement_t> placement;
};

}  // namespace tavrin::battle::act
