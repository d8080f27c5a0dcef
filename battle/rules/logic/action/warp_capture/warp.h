#pragma once

// The warp (effect kind 7): each hit target moves at once to another cell,
// chosen by the row's warp mode (`p1`: 1 the floor's exit, 2 a teleporter
// trap, anything else no fixed goal). Party members warped by one act land
// beside each other, the player first.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

class warp_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~warp_t() override;

    // False for a skipped target; true without passive kind 136; else true
    // only when no kind-136 row of the unit has a non-zero first parameter.
    // The memo is not written.
    bool is_hit(target_t& target) override;
    // Appends the living party (the player, then the chain) that is not a
    // target yet and sorts the list stably by rank: the player 1, the
    // chain in its order after it, every other unit last. Only when some
    // target is on the friendly side. True when a target has HP >= 1.0.
    bool global_before_compute(target_list_t& targets) override;
    bool compute(act::subject_t& subject, target_t& target) override;

    // Moves the target's unit to `cell` (its footprint origin): ends its
    // hug, records the move in the subject and the act's follow-up list,
    // carries its linked unit along, hides a hostile unit's marker until
    // the act's moment 6 and notes result code 13 for a sourced use of kind
    // of use 1. The player's own cell instead forgets the remembered cell.
    void warp_unit_to(act::subject_t& subject, target_t& target, horizontal_t<std::int32_t> cell);
    // Ends the hug `unit` is part of, reported with default timing -1;
    // false for an empty handle, else true.
    bool end_hug_of(const std::shared_ptr<unit::unit_t>& unit);

    // The cells the target may be warped to before the destination draw
    // (steps 4 to 6 of the rule): sorted ring cells, kept candidates, or
    // empty for the landing search.
    std::vector<horizontal_t<std::int32_t>> warp_candidates(unit::unit_t& unit);
};

// The planner's test of kind 7: 0 worth using on `target`, 2 not.
std::int32_t warp_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                        std::int32_t user_value);

// The first cell, rows top to bottom and each row left to right, of the
// rectangle (exclusive ends) where the unit's occupancy test passes;
// found false without one.
struct warp_landing_t {
    horizontal_t<std::int32_t> cell;
    bool found = false;
};
warp_landing_t first_free_cell_in(state_t& system, const unit::unit_t& unit,
                                  const h_rect_t<std::int32_t>& rect);

}  // namespace tavrin::battle::logic
