/*
 * Reads and writes the numbered status values of the parties of an act, and records their changes
 * for presentation. Reads go through one table for a single party, with the swapped kinds
 * redirected to the second party. HP writes and HP records pass through endure first, which may
 * lift a deadly result to 1.0 and keeps its decision in the target, so that both paths agree on
 * the outcome. MP, fullness and DP belong to the player's resources in the battle state, not to
 * the unit, so they need a system to be reached.
 */
#include "battle/rules/logic/action/status_values.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/small_records.h"
#include "tlib/tdl_numeric.h"

namespace tavrin::battle::logic {

namespace {

// Kinds 14 to 26 are kinds 1 to 13 with the parties swapped.
constexpr std::int32_t swapped_first = 14;
constexpr std::int32_t swapped_last = 26;
constexpr std::int32_t swap_offset = 13;

bool has_player(state_t* system) {
    return system != nullptr && system->get_player() != nullptr;
}

// The gauge kinds read the player's resources of the battle the party's unit is in, even when that
// unit is not the player. The two DP kinds also need a player to exist; what cannot be read gives
// 0.0.
double first_party_value(const target_t& party, std::int32_t kind) {
    const unit::unit_t* unit = party.unit;
    state_t* system = unit != nullptr ? unit->system : nullptr;
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
            // Kinds count from 1 and the arrays from 0: kind 3 adds stats[2] and extra_stats[2].
            return party.stats[kind - 1] + party.extra_stats[kind - 1];
        case 5:
            return unit != nullptr ? unit->effective_max_hp() : 0.0;
        case 6:
            // This is the maximum kept in the party record, which can differ from the unit's
            // effective maximum that kind 5 asks for.
            return party.max_hp;
        case 7:
            return system != nullptr ? unit::get_player_max_mp(*system) : 0.0;
        case 8:
            return system != nullptr ? unit::get_player_max_hunger(*system) : 0.0;
        case 9:
            return has_player(system) ? unit::get_player_max_dp(*system) : 0.0;
        case 10:
            return party.hp();
        case 11:
            return system != nullptr ? unit::get_player_mp(*system) : 0.0;
        case 12:
            return system != nullptr ? unit::get_player_hunger(*system) : 0.0;
        case 13:
            return has_player(system) ? unit::get_player_dp(*system) : 0.0;
        case value_kind::level:
            return unit != nullptr ? unit->level() : 0.0;
        default:
            return 0.0;
    }
}

// The vital record group of a gauge kind: 0 MP, 1 fullness, 2 DP.
std::size_t vital_group(std::int32_t kind) {
    return static_cast<std::size_t>(kind - value_kind::mp);
}

// Gives the maximum as an integer for the vital record, so a fractional DP maximum is truncated:
// 2.7 is stored as 2.
std::int32_t gauge_maximum(state_t* system, std::int32_t kind) {
    if (system == nullptr) {
        return 0;
    }
    switch (kind) {
        case value_kind::mp:
            return unit::get_player_max_mp(*system);
        case value_kind::fullness:
            return unit::get_player_max_hunger(*system);
        default:
            return has_player(system)
                       ? tdl::truncate_to<std::int32_t>(unit::get_player_max_dp(*system))
                       : 0;
    }
}

}  // namespace

double status_value(const target_t& first, const target_t& second, std::int32_t kind) {
    if (kind >= swapped_first && kind <= swapped_last) {
        // Kind 23 reads the second party's kind 10, its HP, where plain kind 10 reads the first
        // party's.
        return first_party_value(second, kind - swap_offset);
    }
    return first_party_value(first, kind);
}

// True means that HP was handled. The gauge branches answer false even after they have stored a
// value, so the result cannot be used to tell whether a gauge was written.
bool set_status_value(target_t& target, std::int32_t kind, double value) {
    unit::unit_t* unit = target.unit;
    if (unit == nullptr) {
        return false;
    }
    if (kind == value_kind::hp) {
        bool endured = false;
        // Must run before put_hp, because it may raise `value` from below 1.0 to 1.0. The endured
        // flag is not passed on from here.
        endure(target, value, unit->raw_hp(), endured);
        if (unit->put_hp(value, false, target.max_hp)) {
            // When put_hp answers true, the target's copy of the maximum is taken anew from the
            // unit, so that later reads of this target match it.
            target.max_hp = unit->max_hp();
        }
        return true;
    }
    if (unit->system == nullptr) {
        return false;
    }
    state_t& system = *unit->system;
    // The player takes all three gauges; a valet passes fullness alone on to the player's gauge.
    // Other units leave the gauges untouched.
    if (dynamic_cast<unit::player_unit_t*>(unit) != nullptr) {
        // Stored as integers by truncation (NaN as 0, saturated), never by a
        // plain conversion of an out-of-range double.
        if (kind == value_kind::mp) {
            unit::set_player_mp(system, tdl::truncate_to<std::int32_t>(value));
        } else if (kind == value_kind::fullness) {
            unit::set_player_hunger(system, tdl::truncate_to<std::int32_t>(value));
        } else if (kind == value_kind::dp) {
            unit::set_player_dp(system, static_cast<float>(value));
        }
    } else if (dynamic_cast<unit::valet_unit_t*>(unit) != nullptr && kind == value_kind::fullness) {
        unit::set_player_hunger(system, tdl::truncate_to<std::int32_t>(value));
    }
    return false;
}

bool endure(target_t& target, double& new_hp, double old_hp, bool& endured) {
    // Applies to a fall from at least 1.0 to below 1.0: 12 to -3 qualifies, 0.5 to 0 does not. In
    // this negated form a NaN on either side fails the test as well.
    if (!(old_hp >= 1.0 && new_hp < 1.0) || target.unit == nullptr) {
        return false;
    }
    unit::unit_t& unit = *target.unit;
    if (unit.has_passive(endure_always_kind)) {
        new_hp = 1.0;
        endured = true;
        // Sets `endured` but answers false, since no trial was granted; endure_and_note therefore
        // notes no value for this passive.
        return false;
    }
    endure_state_t& state = target.endure_state;
    // The trial runs while no decision is stored. Its outcome stays in the target, so a later
    // deadly change of the same target reuses the answer instead of trying the passive skills
    // again.
    if (state.decision == 0) {
        battle_hooks_t* hooks = unit.system != nullptr ? unit.system->hooks() : nullptr;
        bool accepted = false;
        if (hooks != nullptr && hooks->try_passive_skills) {
            accepted = hooks->try_passive_skills(
                unit, endure_trial_kind,
                [&state](std::int32_t skill_id, const info::passiveinf_t& row, std::int32_t grant) {
                    state.decision = skill_id;
                    state.grant = grant;
                    state.value = row.value_2();
                    return true;
                });
        }
        if (!accepted) {
            // A refusal, or a missing hook, is stored as a decision too, which is what stops the
            // next call from repeating the trial.
            state.decision = endure_state_t::nothing;
            state.grant = 0;
            state.value = __builtin_nan("");
        }
    }
    // The grant decides, not the decision: a trial accepted with grant 0 still lets the HP fall.
    if (state.grant != 0) {
        new_hp = 1.0;
        endured = true;
        return true;
    }
    return false;
}

bool endure_and_note(act::subject_t& subject, target_t& target, double& new_hp, double old_hp,
                     bool& endured) {
    const bool granted = endure(target, new_hp, old_hp, endured);
    const double value = target.endure_state.value;
    if (granted && !std::isnan(value)) {
        // NaN in the subject means nothing noted yet and counts as 0.0. The largest value is kept:
        // 0.2 after a noted 0.5 leaves 0.5.
        const double noted = std::isnan(subject.endured) ? 0.0 : subject.endured;
        subject.endured = std::max(value, noted);
    }
    return granted;
}

void record_value_change(act::subject_t& subject, target_t& target, std::int32_t kind,
                         double& new_value, double change, bool& flag, double old_value) {
    if (kind == value_kind::hp) {
        // Comes before the recording so that the HP entry and the death test below see the raised
        // value. `new_value` is a reference, so the caller gets the raised value too.
        endure_and_note(subject, target, new_value, old_value, flag);
        const bool pinch = target.unit != nullptr && target.unit->is_pinch();
        act::add_hp_ex(subject.hp_change, old_value, new_value, target.max_hp, change, false,
                       pinch ? 1 : 0);
        // A unit that endured stands at 1.0 here and is not marked as dead.
        if (new_value < 1.0) {
            subject.died = true;
        }
        // The flag is never cleared here, so one that was already true on entry marks the change
        // as bounded too.
        if (flag && subject.hp_change != nullptr) {
            subject.hp_change->bounded = true;
        }
        return;
    }
    if (kind < value_kind::mp || kind > value_kind::dp) {
        return;
    }
    if (subject.vital == nullptr) {
        subject.vital = std::make_unique<act::vital_t>();
    }
    // Each gauge has four words: first old value, latest new value, maximum and summed change. DP,
    // the third group, starts at values[8].
    std::int32_t* group = subject.vital->values + 4 * vital_group(kind);
    // Just the first change sets the old value. Going 50 to 40 and then 40 to 25 leaves old 50,
    // new 25 and change -25.
    if (group[0] == act::kUnsetValue) {
        group[0] = tdl::truncate_to<std::int32_t>(old_value);
    }
    // The sum is formed in unsigned arithmetic so that an overflow wraps instead of being
    // undefined.
    group[3] = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(group[3]) +
        static_cast<std::uint32_t>(tdl::truncate_to<std::int32_t>(change)));
    group[1] = tdl::truncate_to<std::int32_t>(new_value);
    group[2] = gauge_maximum(target.unit != nullptr ? target.unit->system : nullptr, kind);
}

void record_hp_change(act::subject_t& subject, target_t& target, double& new_value, double change,
                      bool& flag, double old_value) {
    record_value_change(subject, target, value_kind::hp, new_value, change, flag, old_value);
}

double action_t::value_of(const target_t& second, std::int32_t kind) const {
    // The act's user is the first party and is dereferenced without a test, so it must be set
    // before this is called.
    return status_value(*user, second, kind);
}

// `gauge` matters for the gauge-maximum kind alone. The HP maximum comes from the target record
// and needs no unit; the other three need `second` to be the player unit with a system, else the
// fallback is returned.
double action_t::value_or_max(const target_t& second, std::int32_t kind, std::int32_t gauge,
                              double fallback) const {
    if (kind == value_kind::gauge_maximum) {
        if (gauge == value_kind::hp) {
            return second.max_hp;
        }
        if (gauge >= value_kind::mp && gauge <= value_kind::dp &&
            dynamic_cast<const unit::player_unit_t*>(second.unit) != nullptr &&
            second.unit->system != nullptr) {
            state_t& system = *second.unit->system;
            if (gauge == value_kind::mp) {
                return unit::get_player_max_mp(system);
            }
            if (gauge == value_kind::fullness) {
                return unit::get_player_max_hunger(system);
            }
            return unit::get_player_max_dp(system);
        }
        return fallback;
    }
    // The fallback covers kinds outside the range. A kind inside it that the table does not list
    // gives 0.0 instead.
    if (kind < 1 || kind > value_kind::level) {
        return fallback;
    }
    return value_of(second, kind);
}

}  // namespace tavrin::battle::logic
