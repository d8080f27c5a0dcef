/*
 * Decides whether a condition can be put on a target and whether it is accepted, and logs a
 * reflected one. A caller filters with condition_applies, which draws nothing, then asks
 * resolve_condition, which combines the target's resistance, the action's own add_condition answer
 * and the chance draws. The draws advance streams kept in the dungeon record, so the order of the
 * steps and the cases that skip a draw are part of the result. log_reflection stands apart and
 * relies on the act's set of units already logged.
 */
#include "battle/rules/logic/action/conditions/condition_rules.h"

#include <cmath>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/act/snapshot.h"
#include "battle/rules/logic/action/action.h"
#include "battle/rules/logic/action/target.h"
#include "battle/rules/unit/side.h"
#include "battle/rules/unit/text_tags.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/state.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_list.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"
#include "tlib/unit_record.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t rules_resistance_kind = 3;
constexpr std::int32_t rules_shielded_kind = 38;
constexpr std::int32_t rules_strengthening_kind = 100;
constexpr std::int32_t rules_level_floor_cell = 10;
constexpr std::int32_t rules_level_floor_default = 99;
constexpr std::int32_t rules_regrant_cell = 40;
constexpr std::int32_t rules_equipment_kind = 7;
constexpr std::int32_t rules_text_reflected_skill = 198;
constexpr std::int32_t rules_text_reflected = 199;

bool rules_untouchable(const unit::unit_t& unit) {
    return unit.record != nullptr && (unit.record->u8_at(70) & 0x02u) != 0;
}

// A worn kind-7 item of the player's character above the level floor. The
// owner is the unit's origin record, as the grant's item levels count it
// (a transformed player still owns its items).
bool rules_has_lowerable_item(const unit::unit_t& unit) {
    if ((unit.side.ally & unit::side_t::ally_player) == 0 || unit.system == nullptr ||
        unit.system->game() == nullptr) {
        return false;
    }
    // The configuration value is negated: with the default 99 the floor is -99, so an item at
    // level -98 still qualifies and one at -99 does not.
    const std::int32_t floor = -config::get_int(rules_level_floor_cell, rules_level_floor_default);
    const std::int32_t owner = unit.origin_record != nullptr ? unit.origin_record->id() : 0;
    for (const data::item_t& entry : unit.system->game()->bag().entries) {
        if (entry.info != nullptr && entry.kind() == rules_equipment_kind && entry.is_unique() &&
            entry.owner == owner && entry.level > floor) {
            return true;
        }
    }
    return false;
}

// The real of a passive row for a receiver class 0, 1 or 2.
double rules_class_real(const info::passiveinf_t& row, std::int32_t hostile_class) {
    switch (hostile_class) {
        case 0:
            return row.value_1();
        case 1:
            return row.value_2();
        default:
            return row.value_3();
    }
}

// For the kind-100 rows the wildcard matches every record. The resistance walk does its own test
// instead, because there the wildcard also needs bit 7 of the record's byte 50.
bool rules_names(std::int32_t value, const info::conditioninf_t& record) {
    return value == every_condition || value == record.id();
}

}  // namespace

bool condition_applies(const action_t& action, const target_t& target,
                       const info::conditioninf_t* record) {
    if (record == nullptr || target.unit == nullptr) {
        return false;
    }
    const unit::unit_t& unit = *target.unit;
    // 1.
    if (unit.raw_hp() < 1.0) {
        return false;
    }
    // 2.
    if (record->id() == condition_item_levels) {
        // This answer is final and comes before the untouchable and shield tests, so those never
        // block the item-level condition. Moving it below them would change who can receive it.
        return rules_has_lowerable_item(unit);
    }
    // 3.
    if (rules_untouchable(unit)) {
        return false;
    }
    if ((record->u8_at(50) & 0x04u) != 0 && (unit.side.ally & unit::side_t::ally_valet) != 0) {
        return false;
    }
    if ((record->u8_at(52) & 0x02u) != 0 && unit.has_passive(rules_shielded_kind)) {
        return false;
    }
    if (record->id() == condition_hug) {
        // The user may be missing; then only the target's own hug counts.
        const unit::unit_t* user = action.user != nullptr ? action.user->unit : nullptr;
        if (unit.in_hug() || (user != nullptr && user->in_hug())) {
            return false;
        }
    }
    return true;
}

bool condition_chance(const action_t& action, const target_t& target, double p) {
    // Both certain ends are settled before the game is looked up, so they work without one and
    // leave the streams where they are. A chance in between fails when there is no game.
    if (p >= 1.0) {
        return true;
    }
    if (p <= 0.0) {
        return false;
    }
    game_link_t* game = action.system != nullptr ? action.system->game() : nullptr;
    if (game == nullptr) {
        return false;
    }
    data::dungeon_state_t& dungeon = game->dungeon_for_change();
    // The stream follows the target's hostile value, while resistances are chosen by
    // hostile_class; the two are separate fields and must not be swapped here.
    data::dungeon_stream_t stream =
        target.hostile == 0 ? data::condition_0_stream(dungeon) : data::condition_1_stream(dungeon);
    // A NaN chance still draws (and fails), as every value between the
    // two certain ends does.
    return stream.uniform_real() < p;
}

double condition_resistance(const unit::unit_t& unit, std::int32_t hostile_class,
                            const info::conditioninf_t& record, bool& immune) {
    immune = false;
    double p = 0.0;
    const bool every = (record.u8_at(50) & 0x80u) != 0;
    const std::int32_t k = hostile_class;
    // Returning true from the callback ends the walk, so p is a partial sum once immune is set.
    // Immunity needs a single row of at least 1.0: two rows of 0.6 give p = 1.2 with immune still
    // false, and such a target can still be reached by a certain add_condition answer or after
    // lower_resistance.
    unit.any_passive(rules_resistance_kind, [&](const info::passiveinf_t& row) {
        const std::int32_t value = row.parameter(0);
        if (!((value == every_condition && every) || value == record.id())) {
            return false;
        }
        const double real = rules_class_real(row, k);
        p += real;
        if (real >= 1.0) {
            immune = true;
            return true;
        }
        return false;
    });
    return p;
}

double raise_chance(const action_t& action, const info::conditioninf_t& record, double c) {
    const unit::unit_t* user = action.user != nullptr ? action.user->unit : nullptr;
    if (user == nullptr || !user->has_passive(rules_strengthening_kind)) {
        return c;
    }
    // Each row adds its share of the starting chance, so rows add up instead of compounding. With
    // c = 0.2 and two rows of w = 1.5 the result is 0.2 + 0.1 + 0.1 = 0.4, not 0.45. A w below 1
    // lowers the chance.
    const double c0 = c;
    user->any_passive(rules_strengthening_kind, [&](const info::passiveinf_t& row) {
        const double w = row.value_1();
        if (rules_names(row.parameter(0), record) && w != 0.0) {
            c += (w - 1.0) * c0;
        }
        return false;
    });
    return c;
}

double lower_resistance(const action_t& action, const info::conditioninf_t& record, double p) {
    const unit::unit_t* user = action.user != nullptr ? action.user->unit : nullptr;
    if (user == nullptr || !user->has_passive(rules_strengthening_kind)) {
        return p;
    }
    // One row divides the resistance by w: 0.6 with w = 1.5 loses 0.5 x 0.6 / 1.5 = 0.2 and
    // becomes 0.4. Further rows subtract the same share of p0, so two rows of w = 3 give 0.6 - 0.4
    // - 0.4 = -0.2, which condition_chance takes as impossible.
    const double p0 = p;
    user->any_passive(rules_strengthening_kind, [&](const info::passiveinf_t& row) {
        const double w = row.value_1();
        // The test for w = 0 also keeps the division below from dividing by zero.
        if (rules_names(row.parameter(0), record) && w != 0.0) {
            p -= (w - 1.0) * p0 / w;
        }
        return false;
    });
    return p;
}

// Up to two draws are made here, for the second-copy refusal and the resistance, with any draw of
// add_condition between them. They can share one stream, so reordering the steps changes which
// value each one receives.
bool resolve_condition(base_add_condition_t& action, target_t& target,
                       const info::conditioninf_t& record, bool chance_only) {
    // 1.
    if (chance_only) {
        // Resistance, immunity and the second-copy refusal are all bypassed on this path.
        return action.add_condition(target, record) >= 0;
    }
    // 2.
    bool immune = false;
    double p = target.unit != nullptr
                   ? condition_resistance(*target.unit, target.hostile_class, record, immune)
                   : 0.0;
    // Immunity is tested ahead of add_condition, so it refuses even a certain condition.
    if (immune) {
        return false;
    }
    // 3.
    const unit::unit_t* unit = target.unit;
    if (unit != nullptr && (unit->side.ally & unit::side_t::ally_player) != 0 &&
        record.id() != condition_item_levels &&
        ((record.u8_at(51) & 0x01u) != 0 || (record.u8_at(50) & 0x88u) != 0) &&
        unit->has_group(record.id())) {
        // The value is a chance of refusal: 0.25 turns away a quarter of the second copies, while
        // the default 0.0 refuses none and draws nothing.
        const double p2 = config::get_double(rules_regrant_cell, 0.0);
        if (condition_chance(action, target, p2)) {
            return false;
        }
    }
    // 4.
    const std::int32_t h = action.add_condition(target, record);
    if (h != base_add_condition_t::add_succeeded) {
        // A positive answer accepts the condition without looking at p, so a certain condition
        // ignores any resistance short of immunity. Other answers refuse it.
        return h > 0;
    }
    // 5.
    if (p > 0.0) {
        // Lowering comes after add_condition, so the user's kind-100 rows matter here only when
        // the resistance is really going to be tested. The final draw is for the resistance
        // holding, hence the negation: p = 0.3 refuses in 30 of 100 cases, and p = 0 accepts
        // without a draw.
        p = lower_resistance(action, record, p);
    }
    // 6.
    return !condition_chance(action, target, p);
}

void log_reflection(action_t& action, act::unit_t& reflector, target_t& target,
                    const std::function<void()>* hook) {
    // The flag is set on each call, before any early return, so it does not depend on whether a
    // line gets logged. A reflector that is not a subject_t is left unchanged.
    if (auto* subject = dynamic_cast<act::subject_t*>(&reflector)) {
        subject->reflected_back = true;
    }
    const bool call_hook = hook != nullptr && *hook;
    // Without an act or a target unit nothing can be logged, but the hook still runs.
    if (action.act == nullptr || target.unit == nullptr) {
        if (call_hook) {
            (*hook)();
        }
        return;
    }
    const auto serial = static_cast<gameid::UNIT_ID>(target.unit->serial);
    // The insert succeeds once per unit serial in an act, so a second reflection by the same unit
    // adds no line and goes straight to the hook at the end.
    if (action.act->reflection_logged.insert(serial).second) {
        const std::int32_t skill_id = action.row != nullptr ? action.row->i32_at(0) : 0;
        const bool named = bttext::find(1, skill_id) != nullptr;
        bttext::message_t message(
            bttext::plain_text(named ? rules_text_reflected_skill : rules_text_reflected, 0));
        if (named) {
            message.set_skill(skill_id);
        }
        replace_unit_tag(message, *target.unit);
        act::log_text_t line(message.text());
        if (call_hook) {
            // The log entry is appended before the hook runs, so anything the hook adds to the act
            // comes after the line.
            action.act->add_show_log4_moved(std::move(line));
            (*hook)();
        } else {
            action.act->add_show_log3_moved(std::move(line));
        }
        return;
    }
    if (call_hook) {
        (*hook)();
    }
}

}  // namespace tavrin::battle::logic
