#pragma once

// The two actions that move the user along its facing: the dash (effect
// kind 20) moves it at once, pushing the companions it lands on back along
// the dash line when the player dashes; the walk (kind 51) works out how
// far the user can walk, swapping places with the units in its way, and
// leaves a walk plan in the user's target record, which the battle screen
// carries out step by step afterwards. Both work in global_before_compute;
// a user with a stranded hug is refused (line 228) and nothing moves.
//
// Row words: byte 32 the signed distance in cells (a negative dash goes
// backward; a walk of 0 or less goes nowhere); byte 36 of the dash:
// non-zero records the user's dash presentation.

#include <cstdint>
#include <memory>

#include "base/math/horizontal.h"
#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

class dash_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~dash_t() override;
    // Whether the target list is not empty (also after a refusal).
    bool global_before_compute(target_list_t& targets) override;
};

class walk_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~walk_t() override;
    // Whether a walk plan was made; without one a previous plan stays.
    bool global_before_compute(target_list_t& targets) override;

    // The walk's swap search: `unit` itself when its footprint contains
    // `cell` and its raw HP is at least 1.0, else null.
    static std::shared_ptr<unit::unit_t> unit_at_cell(const std::shared_ptr<unit::unit_t>& unit,
                                                      horizontal_t<std::int32_t> cell);
};

}  // namespace tavrin::battle::logic
