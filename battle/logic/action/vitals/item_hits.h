#pragma once

// The equipment family (the base of dropping and taking off equipment,
// kinds 68 and 70) with its own hit tests, beside the curse's: gates on the
// target and the bag, then the hit cache and the shared roll
// (battle/logic/action/vitals/hit_roll.h). Gate answers are never cached.
// Their effects come with their families; until then compute answers as
// the base does. The appraisal's test is its class's
// (battle/logic/action/item_changes/appraise.h).
//
// User-interface thread only.

#include <cstdint>

#include "battle/logic/action/action.h"

namespace tavrin::battle::logic {

// Dropping and taking off equipment.
class drop_or_unequip_t : public action_t {
public:
    using action_t::action_t;
    ~drop_or_unequip_t() override;

    // 1 for a unit off the player's side; else the first of slots 0, 1, 2
    // named by the row parameter's bits whose worn entry may come off
    // decides: `cache` (the testing class's), then the roll. No such slot:
    // 1.
    std::int32_t hit_code(target_t& target, has_is_hit_t& cache);
};

// Kind 68.
class drop_equip_t : public drop_or_unequip_t,
                     public has_is_hit_t,
                     public has_global_before_compute_t {
public:
    using drop_or_unequip_t::drop_or_unequip_t;
    ~drop_equip_t() override;
    bool is_hit(target_t& target) override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 70.
class unequip_t : public drop_or_unequip_t, public has_is_hit_t {
public:
    using drop_or_unequip_t::drop_or_unequip_t;
    ~unequip_t() override;
    bool is_hit(target_t& target) override;
};

}  // namespace tavrin::battle::logic
