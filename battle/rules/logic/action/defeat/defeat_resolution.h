#pragma once

// What a unit's defeat does to the battle and to the saved game data:
// death position, kill record, experience (with level-ups), youriki,
// money, DP, carried and rewarded drops and the death passives, applied in
// a fixed order by resolve_defeat. Every visible consequence is reported
// through a caller's handler set; the resolution records no presentation
// itself (the two reporting bundles of defeat_reports.h turn the reports
// into orders or into suborders of an act).
//
// Saved values change through the battle's game link (money in integer
// variable 3, the "kill" set, the player and valet records, "vyriki",
// "bexp"); every sum that may pass a cap is computed in 64 bits and
// saturated.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gamedata/common/game_ids.h"
#include "gamedata/sections/level_exp.h"

namespace tavrin::info {
struct skillinf_t;
struct conditioninf_t;
}  // namespace tavrin::info

namespace tavrin::data {
struct item_t;
}

namespace tavrin::driver {
class has_push_t;
}

namespace tavrin::battle {
class state_t;
}

namespace tavrin::battle::unit {
class unit_t;
class litem_t;
class player_unit_t;
class valet_unit_t;
}  // namespace tavrin::battle::unit

namespace tavrin::battle::logic {

// Condition ids handed over by a death passive.
using condition_ids_t = std::vector<std::int32_t>;

// The drop handler: the dropping unit, the new floor item, the presentation
// target its actor is pushed into, and a holder of the drop's presentation
// objects (moved in; the handler keeps it alive until the presentation is
// over).
using drop_handler_t =
    std::function<void(const unit::unit_t&, const std::shared_ptr<unit::litem_t>&,
                       const std::shared_ptr<driver::has_push_t>&, std::shared_ptr<void>&&)>;

// The nine reports of a defeat, in this order. Calling an empty slot is a
// programming error: asserted in debug builds, skipped otherwise.
struct defeat_handlers_t {
    // A player or valet on the floor receives experience: receiver,
    // defeated unit, amount.
    std::function<void(const unit::unit_t&, const unit::unit_t&, std::int32_t)> on_exp;
    // A valet's youriki grows: valet id, defeated unit, amount.
    std::function<void(gameid::RACE_ID, const unit::unit_t&, std::int32_t)> on_youriki;
    // The party's money grows: defeated unit, amount.
    std::function<void(const unit::unit_t&, std::int32_t)> on_money;
    // The defeat yields DP for the party.
    std::function<void(std::int32_t)> on_dp_gain;
    // A valet-turn change (race, two values); the resolution never calls it.
    std::function<void(gameid::RACE_ID, std::int32_t, std::int32_t)> on_race_value;
    // A receiver's level changed: receiver, defeated unit, result, old
    // level, whether it is the defeat's first level report.
    std::function<void(const unit::unit_t&, const unit::unit_t&, const info::level_result_t&,
                       std::int32_t, bool)>
        on_level;
    // An item was put on the floor.
    drop_handler_t on_drop;
    // A kind-125 passive of the defeated unit changes another unit's
    // conditions: defeated unit, affected unit, condition rows (moved in),
    // their ids, the extra ids.
    std::function<void(const unit::unit_t&, const unit::unit_t&,
                       std::vector<const info::conditioninf_t*>, const condition_ids_t&,
                       const condition_ids_t&)>
        on_conditions;
    // The defeated unit has passive kind 131.
    std::function<void()> on_revive_mark;
};

// Defeat causes: below 3 grant experience and money; 6 is a removal
// without a killer that grants nothing.
inline constexpr std::int32_t defeat_cause_plain = 0;
inline constexpr std::int32_t defeat_cause_flagged = 2;
inline constexpr std::int32_t defeat_cause_own_rule = 5;
inline constexpr std::int32_t defeat_cause_no_killer = 6;

// Applies every consequence of `defeated`'s defeat in order (steps 1-13).
// `killer` may be null or the defeated unit itself; `skill` may be null.
void resolve_defeat(state_t& system, unit::unit_t* killer, unit::unit_t& defeated,
                    const info::skillinf_t* skill, std::int32_t cause,
                    const defeat_handlers_t& handlers);

// The experience value of a defeated unit (0 or a whole number >= 1).
double defeat_exp(state_t& system, const unit::unit_t& defeated);

// The player's experience factor: 1.0 times its experience-bonus passives,
// then the battle's party bonus.
double exp_bonus_factor(state_t& system, const unit::unit_t* player);

// Shares `amount` (already scaled) out to the player, the valets on the
// floor and the absent valets.
void distribute_exp(state_t& system, unit::unit_t* killer, const unit::unit_t& defeated,
                    const defeat_handlers_t& handlers, double amount);

// `first` is the defeat's first-level-report flag, cleared by the first
// level report.
void grant_player_exp(state_t& system, unit::player_unit_t& player, const unit::unit_t& defeated,
                      std::int32_t amount, const defeat_handlers_t& handlers, bool& first);
void grant_valet_exp(state_t& system, unit::valet_unit_t& valet, const unit::unit_t& defeated,
                     std::int32_t amount, const defeat_handlers_t& handlers, bool& first);

// Mode 0 the resolution, 1 the act's kill rewards.
void grant_valet_youriki(state_t& system, const unit::unit_t& defeated, std::int32_t mode,
                         const defeat_handlers_t& handlers);

// The money the defeated enemy carries, added to integer variable 3 up to
// btConfig cell 9.
void grant_money(state_t& system, unit::unit_t& defeated, const defeat_handlers_t& handlers);

// Drop modes of drop_item.
inline constexpr std::int32_t drop_mode_reward = 4;
inline constexpr std::int32_t drop_mode_carried = 5;

// Puts `entry` on the floor next to `unit` (or at its footprint when no
// cell is free) and reports it through on_drop. False without an item
// record or when the battle made no floor item.
bool drop_item(state_t& system, unit::unit_t& unit, const data::item_t& entry,
               std::int32_t drop_mode, const drop_handler_t& on_drop);

// ---- The battle's decisions that the resolution asks.

// Whether `unit` is the last live unit of its group on the floor.
bool last_of_its_group(state_t& system, const unit::unit_t& unit);
// Whether valet `valet_id` gains youriki from `defeated` in `mode`: 0
// none, 1 normal, 2 special.
std::int32_t youriki_decision(state_t& system, gameid::RACE_ID valet_id,
                              const unit::unit_t& defeated, std::int32_t mode);
// The DP gain of btConfig cell `config_id` for the party; 0 none.
std::int32_t dp_gain(state_t& system, std::int32_t config_id);

}  // namespace tavrin::battle::logic
