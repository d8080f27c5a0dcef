#pragma once

// The orders of a unit's walk across the grid: one move_t per step with the
// unit's new cell and facing, and a still_t for a unit that tries to move
// but stays on its cell. Both begin at the stage's move focus, so the steps
// of one unit chain behind each other while several units walk side by side.
//
// The rhythm of steps: the battle's run-step state (battle_globals_t::
// per_battle.run_step) remembers whether the last recorded step was
// straight (-1) or diagonal (+1); a step that changes between the two takes
// a longer or shorter base time. turnend_t clears it.

#include <cstdint>
#include <limits>

#include "battle/presentation/act/order.h"
#include "gamedata/common/game_ids.h"

namespace tavrin::battle {
struct battle_globals_t;
}

namespace tavrin::battle::act {

class move_t : public busiable_t {
public:
    // `globals` holds the run-step state; without it every step reads the
    // state as 0 and records nothing.
    explicit move_t(battle_globals_t* globals = nullptr) : globals_(globals) {}
    ~move_t() override;

    // From the unit's move focus: the fast-forward blocker (while the step
    // runs), the camera's regard, the turn, then the run to the cell over
    // step_time() seconds.
    void perform(stage_t& stage) override;

    // The step's time in seconds; reads `run_step` and, for a first step,
    // records the step's kind in it:
    // - a duration: it, / sqrt 2 on a diagonal;
    // - NaN: 0.25, or for a later step that changes between straight and
    //   diagonal 0.25 / sqrt 2 (to diagonal) or 0.25 x sqrt 2 (to
    //   straight); then x 0.49 at speed 1 and x 0.3233333333333333 at 2;
    // - a first step sets run_step to +1 (diagonal) or -1; any other step's
    //   time is x 0.9999.
    double step_time(std::int32_t& run_step) const;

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

private:
    battle_globals_t* globals_;
};

// A unit that stays on its cell: it turns (unless `direction` is -1), then
// runs on the spot (run_in_place) or only waits, and counts as busy for at
// least 0.275 s. The run ends min(r, max(r / 2, 0.375)) seconds after the
// focus (and the turn) are done, r being the length of the unit's "RUN2"
// animation (0 without one, so it ends at once).
class still_t : public busiable_t {
public:
    still_t() = default;
    ~still_t() override;

    void perform(stage_t& stage) override;

    gameid::UNIT_ID unit = 0;
    // 0..7, or -1 to keep the facing.
    std::int32_t direction = -1;
    bool run_in_place = false;
};

}  // namespace tavrin::battle::act
