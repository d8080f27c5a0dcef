#pragma once

// The actions that bring companions into a running battle or move them:
// the summons of kinds 12, 75 and 71 and the formation of kind 55. Each
// does its work once per act, before the per-target steps; the joins and
// dismissals go through the companion routines (battle/rules/logic/action/relocate).
//
// User-interface thread only.

#include <cstdint>
#include <map>

#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/relocate/formation.h"

namespace tavrin::battle {
struct root_t;
}

namespace tavrin::data {
struct level_exp_t;
}

namespace tavrin::battle::logic {

// Kind 12: calls the companion whose unit id the use carries; every
// companion present is dismissed first, with a line each.
class summon_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~summon_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 71: up to N companions not present, drawn at random (one per
// family); the companions present stay.
class r_summon_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~r_summon_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 75: a summoned companion present is sent away; otherwise the row's
// companion (or one drawn from the skill's candidates) takes the place of
// the companions present, which leave quietly.
class s_summon_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~s_summon_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 55: the companions' formation around the player, or their way back
// to the places saved before the first formation.
class repos_valet_t : public action_t,
                      public has_global_before_compute_t,
                      public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~repos_valet_t() override;
    // Applies the planned place of the target's unit; always true.
    bool compute(act::subject_t& subject, target_t& target) override;
    bool global_before_compute(target_list_t& targets) override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

    // Unit serial -> planned place.
    std::map<std::int32_t, valet_place_t> places;
};

// The companion record of a summoned unit id (made at its base level when
// it is none yet) takes `level`, the level and experience the summon hands
// over from its summoner: 1 synced; 0 no record (no unit record); -1 not a
// DP companion (its unit record lacks bit 2 of byte 73), nothing taken.
std::int32_t sync_summoned_valet(std::int32_t id, const data::level_exp_t& level);

// Adds the builders of kinds 12, 55, 71 and 75 to the root.
void install_arrival_actions(root_t& root);

}  // namespace tavrin::battle::logic
