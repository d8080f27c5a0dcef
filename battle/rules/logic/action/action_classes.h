#pragma once

// The action classes, one per effect kind that builds an action (see
// make_action), with the intermediate bases their families share and the
// implicit actions the act appends itself. Each class here is declared
// with its bases and what its construction sets; the rules of a class come
// with its family, and until then a class answers as the base does
// (compute false, no global effect, every target hit).
//
// User-interface thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/rules/logic/action/action.h"
#include "gamedata/tables/bttext_message.h"

namespace tavrin::battle::unit {
class object_t;
}

namespace tavrin::battle::logic {

// The parameter block of an effect row: bytes 32 to 71.
const std::uint8_t* row_parameters(const info::skillinf_t& row);

// ---- The classes by kind.

// Kind 2.
class attack_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~attack_t() override;
    // The attack on one target (battle/rules/logic/action/attack.h): false for a
    // target it does not touch (missed, knocked out earlier).
    bool execute(act::subject_t& subject, target_t& target, target_list_t& targets) override;
    // Hit codes are memoised per unit: 0 a hit, 1 a miss.
    bool is_hit(target_t& target) override;
    // The once-per-act effect display of passive kinds 58 and 59.
    bool global_before_compute(target_list_t& targets) override;
    // The global step never raises the outcome level.
    bool marks_outcome() const override;

    // The hit code of the target (not memoised).
    std::int32_t hit_code(target_t& target);
    // false for p <= 0; else one chance draw from the evasion stream: true
    // when p >= 1 or the draw is below p.
    bool evasion_draw(double p);

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = row_parameters(*row);
};

// Kind 24.
class mutant_t : public action_t {
public:
    using action_t::action_t;
    ~mutant_t() override;
};

// Kind 65.
class usage_rate_t : public action_t {
public:
    using action_t::action_t;
    ~usage_rate_t() override;
};

}  // namespace tavrin::battle::logic
