#pragma once

// The plain effect kinds whose rows only mark a use as effective (kinds 30,
// 38 and 91), the absorb (kind 42: damage dealt or a status value turned
// into HP for the user) and the message (kind 69: a configurable log line
// with the pending text substitutions applied).
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"

namespace tavrin::battle::logic {

// Kind 30: every target is hit and affected.
class hit_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~hit_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
    bool is_hit(target_t& target) override;
};

// Kind 38: affected, nothing changes.
class req_step_t : public action_t {
public:
    using action_t::action_t;
    ~req_step_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 91: affected, nothing changes.
class nothing_t : public action_t {
public:
    using action_t::action_t;
    ~nothing_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 42. Row words: int 32 flags (bit 0 a down target still counts, bit 1
// no hit level needed), int 36 the status value kind (0x80000000: the
// damage the act dealt the target), reals 52 factor and 56 addend. Each
// target adds at least 1 HP to the user (no upper limit: the user's
// maximum is read again when the HP went past it); the act logs the sum
// once (group-2 key 16).
class absorb_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~absorb_t() override;
    bool compute(act::subject_t& subject, target_t& target) override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

    // The HP absorbed since the last global-after step.
    double absorbed = 0.0;
};

// Kind 69. Row words: int 32 the group-2 text key (0: nothing), int 40 the
// log channel (0 to 8; any other value is channel 5). The pending text
// substitutions of the user and the use fill their placeholders and are
// used up; those 30 s old or older that do not match are dropped.
class message_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~message_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

}  // namespace tavrin::battle::logic
