/*
 * Decides whether a unit's passives of a given kind fire and queues the skill of one that does as
 * a reaction. A trigger call collects the rows that pass both their roll and the party gate,
 * shuffles them, resolves each to a skill and offers it to a visitor, which ends the walk by
 * accepting. Rolls come from a random stream per key, marked with the serial of the current act,
 * so a key rolls at most once per serial. The serial must therefore advance between acts, or
 * passives that have already rolled stay silent.
 */
#include "battle/rules/logic/action/triggers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "battle/rules/logic/action/act_small_records.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/shared/grid_geometry.h"
#include "battle/rules/shared/random_recipes.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/game_link.h"
#include "battle/state/data/globals.h"
#include "battle/state/data/state.h"
#include "gamedata/items/passives.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/saved_state.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"

namespace tavrin::battle::logic {

namespace {

constexpr std::int32_t alternatives_kind = 92;
constexpr std::int32_t crowd_floor_type = 3;
constexpr std::int32_t crowd_distance = 3;
constexpr int crowd_count = 3;

double rate_factor(std::int32_t rate) {
    return static_cast<double>(rate) * 0.01;
}

// An alternative's id slot is empty at 0 and at 0x80000000.
bool empty_alternative(std::int32_t id) {
    return id == 0 || id == static_cast<std::int32_t>(0x80000000u);
}

}  // namespace

std::uint32_t current_act_serial(battle_globals_t& globals) {
    // Serial 0 stands for "not started" and is turned into 1 on first use.
    if (globals.kept.current_act_serial == 0) {
        globals.kept.current_act_serial = 1;
    }
    return globals.kept.current_act_serial;
}

std::uint32_t advance_act_serial(battle_globals_t& globals) {
    std::uint32_t& serial = globals.kept.current_act_serial;
    ++serial;
    // After 0xFFFFFFFF the counter wraps to 0, which is skipped because it is reserved for the
    // unstarted state.
    if (serial == 0) {
        serial = 1;
    }
    return serial;
}

// The roll happens during construction. The object keeps pointers to the system and the unit for
// the factors that may be worked out later, so both must outlive it.
trigger_chance_t::trigger_chance_t(state_t& system, unit::unit_t& unit, std::int32_t key,
                                   std::array<std::int32_t, 3> rates, double base)
    : system(&system), unit(&unit), rates(rates), base(base) {
    run(key);
}

void trigger_chance_t::run(std::int32_t key) {
    // 1.
    if (!(base > 0.0) || system->initialising() || system->globals == nullptr ||
        system->game() == nullptr) {
        state = 0;
        return;
    }
    // 2.
    const std::uint32_t serial = current_act_serial(*system->globals);
    // 3. Marks are compared by their wrapping difference read as signed
    // (the subtraction itself is unsigned, so it cannot overflow).
    auto [stream, made] = system->game()->random_stream_for(key);
    // A stream just made has no mark to compare. For an older one, equal serials give 0 and are
    // refused; a serial of 1 against a mark of 0xFFFFFFFF gives 2, so the wrap still counts as
    // newer.
    if (!made &&
        static_cast<std::int32_t>(serial - static_cast<std::uint32_t>(stream->count)) <= 0) {
        state = 0;
        return;
    }
    // The mark is set whether or not the roll succeeds, so a miss also uses up the key for this
    // serial.
    stream->count = static_cast<std::int32_t>(serial);
    roll = stream->generator.uniform_real();
    // 4.
    if (base >= roll) {
        state = 2;
        return;
    }
    // 5. No factor is settled yet: each counts at its largest.
    if (unsettled(0) * base * unsettled(1) * unsettled(2) < roll) {
        state = 0;
        return;
    }
    // 6.
    const info::floorinf_t* floor = system->floor_record();
    // In both cases the crowd factor is known without walking the units, so the result can be
    // settled at once as 0 or 2.
    if (rates[1] == 100 || (floor != nullptr && floor->type() == crowd_floor_type)) {
        state = full_chance() >= roll ? 2 : 0;
        return;
    }
    // 7. The crowd factor stays unsettled (its rule walks every unit).
    const double partial = unsettled(1) * (pinch_factor() * base) * bogey_factor();
    // State 1 means undecided: the roll succeeds only if the crowd factor applies or proves
    // unnecessary. With base 0.1, rates 100, 200 and 100 and a roll of 0.15, the bound is 0.2; the
    // full chance is later 0.2 with a crowd and 0.1 without.
    state = partial >= roll ? 1 : 0;
}

double trigger_chance_t::unsettled(std::size_t rate) const {
    // A factor that does not apply counts as 1, so the largest it can be is 1 or its rate,
    // whichever is greater: rate 150 gives 1.5, rate 50 gives 1.
    return std::max(1.0, rate_factor(rates[rate]));
}

double trigger_chance_t::pinch_factor() {
    // In the three factor states 0 is not yet asked, 1 does not apply and 2 applies. The answer is
    // kept, so repeated calls use the same one; at rate 100 the condition is not even asked, as
    // the factor would be 1 anyway.
    if (pinch_state == 0) {
        pinch_state = rates[0] != 100 && unit->is_pinch() ? 2 : 1;
    }
    return pinch_state == 2 ? rate_factor(rates[0]) : 1.0;
}

double trigger_chance_t::crowd_factor() {
    if (crowd_state == 0) {
        bool applies = false;
        if (rates[1] != 100) {
            const info::floorinf_t* floor = system->floor_record();
            // The floor type is tested first because it is cheap and makes the walk over the units
            // unnecessary.
            applies = (floor != nullptr && floor->type() == crowd_floor_type) ||
                      crowd_rule_holds(*system, *unit);
        }
        crowd_state = applies ? 2 : 1;
    }
    return crowd_state == 2 ? rate_factor(rates[1]) : 1.0;
}

double trigger_chance_t::bogey_factor() {
    if (bogey_state == 0) {
        bogey_state = rates[2] != 100 && system->bogey != nullptr ? 2 : 1;
    }
    return bogey_state == 2 ? rate_factor(rates[2]) : 1.0;
}

double trigger_chance_t::full_chance() {
    // NaN marks the product as not yet computed; afterwards the stored value is returned.
    if (std::isnan(full)) {
        full = pinch_factor() * base * crowd_factor() * bogey_factor();
    }
    return full;
}

bool crowd_rule_holds(state_t& system, unit::unit_t& unit) {
    const cell_rect_t own = unit.area();
    int counted = 0;
    for (const auto& [serial, other] : system.units) {
        if (other == nullptr || other->side.foe == 0 || other->is_record_flagged() ||
            other->is_in_special_state() || other->in_group_24000019(&unit)) {
            continue;
        }
        // Distance is measured between the areas of the two units; exactly 3 still counts.
        if (footprint_distance(own, other->area()) > crowd_distance) {
            continue;
        }
        // A single unit in range with one of these side bits is enough; the others have to reach a
        // count of three.
        if ((other->side.foe & 0x04u) != 0 || (other->side.ally & 0x0Cu) != 0) {
            return true;
        }
        if (++counted >= crowd_count) {
            return true;
        }
    }
    return false;
}

bool party_bonus_gate(state_t& system, const unit::unit_t& unit, std::int32_t key) {
    // The top byte of the key must be 0x13, as in 0x13000010; any other key fails here.
    if ((static_cast<std::uint32_t>(key) >> 24) != 0x13u) {
        return false;
    }
    game_link_t* game = system.game();
    const std::int32_t level = game != nullptr ? game->player_best_level() : 0;
    // The table belongs to one level and is rebuilt when the level changes. An empty table is also
    // rebuilt, so a build that yields nothing is repeated on the next call. Without a game the
    // level is 0.
    if (system.party_bonus_table_level != level || system.party_bonus_table.empty()) {
        system.party_bonus_table.clear();
        data::build_party_bonus_table(system.party_bonus_table, level);
        system.party_bonus_table_level = level;
    }
    return data::party_bonus_lacks_player(key, system.party_bonus_table, unit.record_id());
}

std::int32_t trigger_key(const info::passiveinf_t& row) {
    // Rows with this flag share key 0. Such a key cannot pass party_bonus_gate, so
    // passives_shuffled rolls for these rows but does not return them.
    return (row.flags() & 0x04u) != 0 ? 0 : row.word_2();
}

bool passive_fires(state_t& system, unit::unit_t& unit, const info::passiveinf_t& row,
                   double chance) {
    const std::int32_t key = trigger_key(row);
    trigger_chance_t roll(system, unit, key, {row.parameter(0), row.parameter(1), row.parameter(2)},
                          chance);
    if (roll.state == 0) {
        return false;
    }
    // Only an undecided roll pays for the full chance. It is compared with the number already
    // drawn; nothing new is drawn.
    if (roll.state == 1) {
        roll.state = roll.full_chance() >= roll.roll ? 2 : 0;
    }
    return roll.state == 2;
}

std::vector<const info::passiveinf_t*> passives_shuffled(
    state_t& system, unit::unit_t& unit, std::int32_t kind,
    const std::function<double(const info::passiveinf_t&)>& chance) {
    std::vector<const info::passiveinf_t*> rows;
    if (!unit.has_passive(kind)) {
        return rows;
    }
    unit.any_passive(kind, [&](const info::passiveinf_t& row) {
        // The roll first: it moves the row's stream whatever the gate says.
        if (passive_fires(system, unit, row, chance(row)) &&
            party_bonus_gate(system, unit, trigger_key(row))) {
            rows.push_back(&row);
        }
        // Returning false keeps the walk going, so that every matching row gets its roll.
        return false;
    });
    // With fewer than two rows there is nothing to reorder, and the shared generator is left where
    // it was.
    if (rows.size() > 1 && system.game() != nullptr) {
        shuffle_with_stream(system.game()->shared_xorshift(), rows);
    }
    return rows;
}

bool try_passive_skills(state_t& system, unit::unit_t& unit, std::int32_t kind,
                        const passive_skill_visitor_t& visitor) {
    // 1.
    const std::vector<const info::passiveinf_t*> rows = passives_shuffled(
        system, unit, kind,
        [](const info::passiveinf_t& row) { return static_cast<double>(row.value_1()); });
    // 2.
    const std::int32_t id = unit.record_id();
    // Records 10 and 20 are each other's partner; any other unit passes 0.
    const gameid::RACE_ID partner = id == 10 ? 20 : (id == 20 ? 10 : 0);
    // 3.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const info::passiveinf_t& row = *rows[i];
        const info::skillinf_t* skill = info::find_skillinf(trigger_key(row));
        if (skill == nullptr) {
            continue;
        }
        // A skill of this kind is not offered itself; it stands for a weighted choice among up to
        // four others.
        if (skill->kind() == alternatives_kind) {
            weighted_list_t<std::int32_t> alternatives;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::int32_t alternative = skill->parameter(k);
                if (!empty_alternative(alternative)) {
                    // The weights are floats parallel to the ids: slot 0 reads offset 52, slot 3
                    // offset 64.
                    alternatives.add(skill->f32_at(52 + 4 * k), alternative);
                }
            }
            // Checked before the dungeon stream is fetched, so a row without alternatives costs no
            // draw.
            if (alternatives.entries.empty() || system.game() == nullptr) {
                continue;
            }
            data::dungeon_state_t& dungeon = system.game()->dungeon_for_change();
            data::dungeon_stream_t stream = data::reaction_stream(dungeon);
            Xorshift::xorshift_t<32> generator = stream.copy();
            const std::int32_t* chosen = weighted_choice(generator, alternatives.entries);
            // The draw ran on a copy; without storing it back the next choice would repeat the
            // same numbers. It is stored before the result is checked, so the draw is spent even
            // when the chosen id has no skill.
            stream.store(generator);
            skill = chosen != nullptr ? info::find_skillinf(*chosen) : nullptr;
            if (skill == nullptr) {
                continue;
            }
        }
        // 4.
        if (visitor(partner, row, *skill, i)) {
            return true;
        }
    }
    // 5.
    return false;
}

std::unique_ptr<reaction_t> make_reaction_use(const std::shared_ptr<unit::unit_t>& unit,
                                              std::int32_t partner, const info::skillinf_t* skill) {
    std::unique_ptr<reaction_t> record = make_reaction_record(unit, partner, skill, 0);
    record->use_flags = reaction_use_flags;
    return record;
}

// The record is moved into exactly one of the two queues, which then owns it.
void push_reaction(state_t& system, std::unique_ptr<reaction_t> record, bool second) {
    (second ? system.late_reactions : system.reactions).push_back(std::move(record));
}

void push_reaction_use(state_t& system, unit::unit_t& unit, std::int32_t partner,
                       const info::skillinf_t& skill, bool second) {
    push_reaction(system, make_reaction_use(unit.shared_unit(), partner, &skill), second);
}

namespace {

bool trigger_into(unit::unit_t& unit, std::int32_t kind, bool second) {
    if (unit.system == nullptr) {
        return false;
    }
    state_t& system = *unit.system;
    return try_passive_skills(system, unit, kind,
                              [&](gameid::RACE_ID partner, const info::passiveinf_t&,
                                  const info::skillinf_t& skill, std::size_t) {
                                  push_reaction_use(system, unit, partner, skill, second);
                                  // Accepting the first skill ends the walk, so one trigger queues
                                  // at most one reaction, although every row of the kind has
                                  // already rolled.
                                  return true;
                              });
}

}  // namespace

bool trigger_passive_skill(unit::unit_t& unit, std::int32_t kind, const use_context_t& use) {
    // The use context only selects the queue: a live use goes to the late reactions.
    return trigger_into(unit, kind, use.live);
}

bool trigger_passive_skill_a(unit::unit_t& unit, std::int32_t kind) {
    return trigger_into(unit, kind, false);
}

bool trigger_passive_skill_b(unit::unit_t& unit, std::int32_t kind) {
    return trigger_into(unit, kind, true);
}

void queue_passive_use(unit::unit_t& unit, const use_context_t& use, std::int32_t partner,
                       const info::skillinf_t& skill) {
    // Queues a skill the caller has already chosen, with no roll or gate; a unit outside a battle
    // system is passed over silently.
    if (unit.system != nullptr) {
        push_reaction_use(*unit.system, unit, partner, skill, use.live);
    }
}

}  // namespace tavrin::battle::logic
