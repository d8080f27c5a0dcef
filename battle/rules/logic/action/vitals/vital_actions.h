#pragma once

// The actions that change the four vital gauges (HP, MP, TP, DP) and a few
// party-wide values: restore or drain a gauge (kind 3), lower the TP gauge
// (kind 26), give the player TP after damage (kind 58), raise the party's
// permanent HP and TP maxima (kind 80), restart the hunger countdown
// (kind 83), and queue a further skill (kinds 86 and 84). The gauges are
// read, written and recorded through the action base's value operations
// (battle/rules/logic/action/status_values.h); TP is the fullness gauge there.
//
// Effect row fields: `p0`, `p1`, `p2` the 32-bit words at bytes 32, 36 and
// 40; `f0`, `f1`, `f2` the floats at bytes 52, 56 and 60.
//
// User-interface thread only.

#include <cstdint>

#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/action_classes.h"

namespace tavrin::battle::logic {

// Kind 3: restores or drains gauge `p1` of each target by an amount from
// value kind `p2` (27: the gauge's maximum, a full restore).
class repair_t : public action_t {
public:
    using action_t::action_t;
    ~repair_t() override;

    // False unless the subject was hit (grade 2 or more), the unit stands
    // (raw HP 1.0 or more) and is no object (record byte 70 bit 1); then
    // changes the gauge, writes its lines and result codes; true.
    bool compute(act::subject_t& subject, target_t& target) override;

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = row_parameters(*row);
};

// Kind 26: lowers gauge `p0` (12 the acting side's TP, 25 the target's) by
// `f0`.
class down_mtg_t : public action_t {
public:
    using action_t::action_t;
    ~down_mtg_t() override;

    bool compute(act::subject_t& subject, target_t& target) override;

    // The row's parameter block (bytes 32 to 71 of the row).
    const std::uint8_t* params = row_parameters(*row);
};

// Kind 58: the player gains `p0` TP once the act dealt damage to a target.
class add_tp_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~add_tp_t() override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;

    // The player's target record when the act had none for it.
    std::unique_ptr<target_t> own_player;
};

// Kind 80: raises the HP-maximum bonus by `f0` and the TP-maximum bonus by
// `p0` (each kept within -99999..99999) for the player's character.
class append_vital_t : public action_t, public has_is_hit_t {
public:
    using action_t::action_t;
    ~append_vital_t() override;
    // True only for the player's character (`friendly` bit 0), memoised per
    // unit.
    bool is_hit(target_t& target) override;
    bool compute(act::subject_t& subject, target_t& target) override;
};

// Kind 83: the battle's hunger step counter back to 0.
class reset_hunger_t : public action_t, public has_global_before_compute_t {
public:
    using action_t::action_t;
    ~reset_hunger_t() override;
    bool global_before_compute(target_list_t& targets) override;
};

// Kind 84: the skill `p0` onto the battle's hand-over heap with priority
// `p1`, whoever acts.
class handover_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~handover_t() override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;
};

// Kind 86: the skill `p0` onto the battle's queue of skills to follow, when
// the player's character acts.
class ensuite_t : public action_t, public has_global_after_compute_t {
public:
    using action_t::action_t;
    ~ensuite_t() override;
    void global_after_compute(target_list_t& targets, std::int32_t pass_level) override;
};

// The limit of the party's HP- and TP-maximum bonuses, either sign.
inline constexpr double vital_bonus_limit = 99999.0;

// Whether a kind-45 passive row applies to effect row `row`: its skill
// filter, the 32-bit mask at byte 16 (`same_side`) or at byte 20
// (otherwise), rejects nothing when 0 and otherwise accepts the rows whose
// kind's bit (kind mod 32) it holds.
bool kind45_applies(const info::passiveinf_t& passive, const info::skillinf_t& row, bool same_side);

// The planner's test for kind 3: 0 worth using on `target`, 2 not.
std::int32_t repair_worth(unit::unit_t& user, unit::unit_t& target, const info::skillinf_t& row,
                          std::int32_t user_value);

}  // namespace tavrin::battle::logic
