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

#include "battle/logic/action/action.h"
#include "gamedata/bttext_message.h"

namespace tavrin::battle::unit {
class object_t;
}

namespace tavrin::battle::logic {

// The parameter block of an effect row: bytes 32 to 71.
const std::uint8_t* row_parameters(const info::skillinf_t& row);

// ---- Intermediate bases.

// The trap placements of kinds 63, 66 and 90; no global step of its own.
class add_trap_b_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~add_trap_b_t() override;
};

// ---- The classes by kind.

// Kind 2.
class attack_t : public action_t, public has_is_hit_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~attack_t() override;
    // The attack on one target (battle/logic/action/attack.h): false for a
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

// Kind 14.
class refine_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~refine_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 15.
class append_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~append_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 18.
class cremation_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~cremation_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 19.
class remove_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~remove_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 20.
class dash_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~dash_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 21.
class knockback_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~knockback_t() override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;
};

// Kind 22.
class combine_t : public action_t {
public:
    using action_t::action_t;
    ~combine_t() override;
};

// Kind 23.
class oust_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~oust_t() override;
    bool is_hit(target_t& target) override;
};

// Kind 24.
class mutant_t : public action_t {
public:
    using action_t::action_t;
    ~mutant_t() override;
};

// Kind 32.
class drop_items_t : public action_t {
public:
    using action_t::action_t;
    ~drop_items_t() override;
};

// Kind 34.
class sacrifice_t : public action_t {
public:
    using action_t::action_t;
    ~sacrifice_t() override;
};

// Kind 35.
class add_zone_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~add_zone_t() override;
    bool is_hit(target_t& target) override;

    // Both the trap colour "[40ff40]".
    const char16_t* colour = bttext::trap_colour;
    const char16_t* zone_colour = bttext::trap_colour;
};

// Kind 49.
class swap_t : public action_t {
public:
    using action_t::action_t;
    ~swap_t() override;
};

// Kind 51.
class walk_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~walk_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 59.
class add_trap_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~add_trap_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 63.
class add_trap_fr_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_fr_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 65.
class usage_rate_t : public action_t {
public:
    using action_t::action_t;
    ~usage_rate_t() override;
};

// Kind 66.
class add_trap_ex_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_ex_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 78.
class sweets_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~sweets_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 90.
class add_trap_eff_t : public add_trap_b_t {
public:
    using add_trap_b_t::add_trap_b_t;
    ~add_trap_eff_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// ---- The implicit actions (built by the act, not by make_action).

}  // namespace tavrin::battle::logic
