#pragma once

// The swap (effect kind 49): the user and an adjacent target trade places.
// Per axis, a one-cell-wide target and the user exchange their coordinate;
// a wider target shifts one cell toward the user's side and the user takes
// the column or row it freed. Both units must be able to stand at their new
// places. The planner of computer-controlled units asks swap_worth.
//
// Row words: byte 32 `aim` (0: the user faces the target; non-zero: it
// keeps its facing); byte 36 non-zero records the user's dash
// presentation.

#include <cstdint>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle::logic {

// Where the two units of a swap would stand, and whether both may.
struct swap_placement_t {
    horizontal_t<std::int32_t> target_cell{};
    horizontal_t<std::int32_t> user_cell{};
    bool ok = false;
};

// Two different units; the target not fixed (its record's flag byte 70 bit
// 1, or an enemy holding passive group 0x24000019); neither with a stranded
// hug; footprints overlapping or touching; the user's record of size class
// 1.
bool can_swap(const unit::unit_t& user, const unit::unit_t& target);

// The cells per axis as above; `ok` when, with both units off the grid
// (footprints at -100), the user's record may stand at the user cell and
// then the target's at the target cell (can_occupy with each record's id,
// size class and movement kind). Both footprints are restored.
swap_placement_t swap_cells(unit::unit_t& user, unit::unit_t& target);

// 0 when can_swap holds and swap_cells answers ok, else 2.
std::int32_t swap_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                        std::int32_t mode);

class swap_t : public action_t {
public:
    using action_t::action_t;
    ~swap_t() override;
    // Performs the swap for a target whose skip flag is clear (its hit level
    // is not consulted); false when the pair cannot swap. A user standing
    // inside the target on both axes moves nothing and answers true.
    bool compute(act::subject_t& subject, target_t& target) override;
};

}  // namespace tavrin::battle::logic
