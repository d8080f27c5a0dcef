#pragma once

// The appraisal (kind 36) with its own hit test, beside the curse's: gates
// on the target and the bag, then the hit cache and the shared roll
// (battle/logic/action/vitals/hit_roll.h). Gate answers are never cached.
// Its effect comes with its family; until then compute answers as the base
// does.
//
// User-interface thread only.

#include <cstdint>

#include "battle/logic/action/action.h"

namespace tavrin::battle::logic {

// Kind 36.
class appraise_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~appraise_t() override;
    // hit_code(target) == 0.
    bool is_hit(target_t& target) override;

    // 1 for a down or object-like unit; with a rate, 1 when the bag holds
    // nothing to appraise (the scan stops at an empty entry, an entry
    // forced unidentified, or an unidentified one whose record is not known
    // by default); else the cache, then the roll.
    std::int32_t hit_code(target_t& target);
};

}  // namespace tavrin::battle::logic
