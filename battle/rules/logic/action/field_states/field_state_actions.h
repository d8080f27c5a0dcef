#pragma once

// The actions that switch a floor-wide state instead of acting on their
// targets: the alert (kinds 31 and 52), the silence (81 and 82), the loss
// (56), a side's darkness (72) and the stopped world (76). Each does its
// whole work in its once-per-act global step; none has a per-target step
// (compute keeps the base answer, false). The states live in the system's
// floor settings, which save them; the turn driver counts them down.
//
// Also the applicability tests the decision code of computer-controlled
// units uses for kinds 31, 52, 56, 81 and 82 (0 the effect takes hold on
// the target, 2 it does not).
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::info {
struct skillinf_t;
}

namespace tavrin::battle {
class state_t;
struct alert_state_t;
}  // namespace tavrin::battle

namespace tavrin::battle::act {
class action_t;
}

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

// What tells the alert and the silence apart: the kind that starts the
// state, the kind that ends it, the battle text keys (group 2) of a new
// state, an extended one and its end, the state's slot in the floor
// settings and its show suborder. One immutable object per family, shared
// by its actions.
class alert_like_traits_t {
public:
    virtual ~alert_like_traits_t();
    virtual std::int32_t kind() const = 0;
    virtual std::int32_t undo_kind() const = 0;
    virtual std::int32_t start_key() const = 0;
    virtual std::int32_t extend_key() const = 0;
    virtual std::int32_t end_key() const = 0;
    // The owning slot of the state in `system`'s floor settings (null: off).
    virtual const std::unique_ptr<alert_state_t>& state(const state_t& system) const = 0;
    virtual std::unique_ptr<alert_state_t>& state(state_t& system) const = 0;
    // Appends the state's show suborder {on} to `act`.
    virtual void emit(act::action_t& act, bool on) const = 0;
};

// Kinds 31 and 52; keys 148, 147, 149; the alert slot, show_alert_so.
class alert_traits_t final : public alert_like_traits_t {
public:
    std::int32_t kind() const override { return 31; }
    std::int32_t undo_kind() const override { return 52; }
    std::int32_t start_key() const override { return 148; }
    std::int32_t extend_key() const override { return 147; }
    std::int32_t end_key() const override { return 149; }
    const std::unique_ptr<alert_state_t>& state(const state_t& system) const override;
    std::unique_ptr<alert_state_t>& state(state_t& system) const override;
    void emit(act::action_t& act, bool on) const override;
};

// Kinds 81 and 82; keys 262, 261, 263; the silence slot,
// show_anacoustic_so.
class anacoustic_traits_t final : public alert_like_traits_t {
public:
    std::int32_t kind() const override { return 81; }
    std::int32_t undo_kind() const override { return 82; }
    std::int32_t start_key() const override { return 262; }
    std::int32_t extend_key() const override { return 261; }
    std::int32_t end_key() const override { return 263; }
    const std::unique_ptr<alert_state_t>& state(const state_t& system) const override;
    std::unique_ptr<alert_state_t>& state(state_t& system) const override;
    void emit(act::action_t& act, bool on) const override;
};

// The one traits object of each family (stateless, immutable).
const alert_traits_t& alert_traits();
const anacoustic_traits_t& anacoustic_traits();

// The harmful floor states (alert, silence, loss); no global step of its
// own.
class global_bad_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~global_bad_t() override;
};

// Starts or extends its family's state. Does nothing (false) for a use
// from a battle object that allows no hit tests. The row's text key (int at
// 40, 0x80000000 none) overrides the start and extend texts; a new state
// takes {turns at 32, the word at 52 bit for bit, int at 36}, a running one
// keeps the larger turns and takes the other two. Logs the text, records
// event code 13 for an object use by the player's character; true.
class alert_like_t : public global_bad_t {
public:
    alert_like_t(act::action_t& act, target_t& user, identified_set_t& identified,
                 use_context_t& use, const info::skillinf_t& row, const info::skillinf_t* base_row,
                 const alert_like_traits_t* traits);
    ~alert_like_t() override;
    bool global_before_compute(target_list_t& targets) override;

    const alert_like_traits_t* traits = nullptr;
};

// Ends its family's state: a running state is deleted and shown off
// (true); none running records nothing (false). No text, no gate.
class dealert_like_t : public action_t, public has_global_before_compute_t {
public:
    dealert_like_t(act::action_t& act, target_t& user, identified_set_t& identified,
                   use_context_t& use, const info::skillinf_t& row,
                   const info::skillinf_t* base_row, const alert_like_traits_t* traits);
    ~dealert_like_t() override;
    bool global_before_compute(target_list_t& targets) override;

    const alert_like_traits_t* traits = nullptr;
};

// Kind 31.
class alert_t : public alert_like_t {
public:
    alert_t(act::action_t& act, target_t& user, identified_set_t& identified, use_context_t& use,
            const info::skillinf_t& row, const info::skillinf_t* base_row);
    ~alert_t() override;
};

// Kind 81: the alert's step, then every unit's condition display refreshed.
class anacoustic_t : public alert_like_t {
public:
    anacoustic_t(act::action_t& act, target_t& user, identified_set_t& identified,
                 use_context_t& use, const info::skillinf_t& row, const info::skillinf_t* base_row);
    ~anacoustic_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 52.
class dealert_t : public dealert_like_t {
public:
    dealert_t(act::action_t& act, target_t& user, identified_set_t& identified, use_context_t& use,
              const info::skillinf_t& row, const info::skillinf_t* base_row);
    ~dealert_t() override;
};

// Kind 82: the end step, then every unit's condition display refreshed,
// whether a silence was running or not.
class deanacoustic_t : public dealert_like_t {
public:
    deanacoustic_t(act::action_t& act, target_t& user, identified_set_t& identified,
                   use_context_t& use, const info::skillinf_t& row,
                   const info::skillinf_t* base_row);
    ~deanacoustic_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 56: starts the loss state (text 201) or raises its turns (text
// 200), the texts naming the user; the alert's gate and event code.
class loss_t : public global_bad_t {
public:
    using global_bad_t::global_bad_t;
    ~loss_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 72: stores the row's real at 52 as the darkness of the user's side
// (the friendly side for a non-zero friendly byte) and shows the larger
// side. Never from a battle object.
class dark_kfh_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~dark_kfh_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 76: stops the world (text 245) or raises its turns (text 244), the
// texts naming the user. Never from a battle object.
class the_world_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~the_world_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// ---- Applicability tests of the decision code.

// False for a user with a non-zero friendly byte, an untouchable target or
// a target with a non-zero hostile byte; true for a user with hostile bit
// 1; otherwise whether the two footprints overlap or touch.
bool enemy_reach_test(const unit::unit_t& user, const unit::unit_t& target);

// Kinds 31 and 81 (`traits` the family's): 2 while the state is on, 2 when
// exactly one of the two stands on a kind-5 trap, else 0 when the enemy
// reach test holds, 2 when not.
std::int32_t alert_like_usability(const alert_like_traits_t& traits, unit::unit_t& user,
                                  unit::unit_t& target);
// Kinds 52 and 82: 2 for a user whose friendly byte is 0, else 0 while the
// state is on, 2 while it is off.
std::int32_t dealert_like_usability(const alert_like_traits_t& traits, const unit::unit_t& user);
// Kind 56: 2 while the loss is on, for a user with a non-zero friendly
// byte, an untouchable target or one with a non-zero hostile byte; else 0
// for a user with hostile bit 1; else 0 when the footprints touch, 2 when
// not.
std::int32_t loss_usability(const unit::unit_t& user, const unit::unit_t& target);

// The tests in the decision code's rating form (acting, target, row,
// value).
std::int32_t alert_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t& row,
                          std::int32_t value);
std::int32_t anacoustic_rating(unit::unit_t& acting, unit::unit_t& target,
                               const info::skillinf_t& row, std::int32_t value);
std::int32_t dealert_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t& row,
                            std::int32_t value);
std::int32_t deanacoustic_rating(unit::unit_t& acting, unit::unit_t& target,
                                 const info::skillinf_t& row, std::int32_t value);
std::int32_t loss_rating(unit::unit_t& acting, unit::unit_t& target, const info::skillinf_t& row,
                         std::int32_t value);

}  // namespace tavrin::battle::logic
