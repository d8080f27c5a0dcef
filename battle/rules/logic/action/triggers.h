#pragma once

// Passive-triggered skills: a unit's passives of one kind roll their trigger
// chances; the rows that pass are tried in shuffled order and the first
// that grants a usable skill is queued as a reaction use of the unit on
// itself (use flags 0x109).
//
// Each key id (the granted skill's id, 0 for a row with bit 2 of byte 44)
// has its own saved random stream and rolls at most once per act: the
// stream's mark holds the act serial it last rolled in.
//
// A row's chance is p times three factors, each its rate x 0.01 when it
// applies and 1.0 otherwise: pinch (r0; the unit is in a pinch), crowd (r1;
// the floor's type byte is 3 or the crowd rule holds) and bogey (r2; the
// battle holds a bogey unit). A rate of 100 never applies.
//
// User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "gamedata/common/game_ids.h"
#include "gamedata/tables/small_records.h"
#include "tlib/skill_record.h"

namespace tavrin::battle {
class state_t;
struct battle_globals_t;
struct reaction_t;
}  // namespace tavrin::battle

namespace tavrin::battle::unit {
class unit_t;
}

namespace tavrin::battle::logic {

struct use_context_t;

// The use flags of a reaction use.
inline constexpr std::uint32_t reaction_use_flags = 0x109;

// The serial of the act being carried out; a serial of 0 first becomes 1.
std::uint32_t current_act_serial(battle_globals_t& globals);
// Moves to the next act's serial (unsigned, wrapping, 0 skipped).
std::uint32_t advance_act_serial(battle_globals_t& globals);

// One trigger roll of a passive row. The constructor runs the roll:
// state 0 not triggered, 1 undecided (the full chance decides), 2
// triggered. Factor states: 0 not yet evaluated, 1 does not apply, 2
// applies.
class trigger_chance_t {
public:
    trigger_chance_t(state_t& system, unit::unit_t& unit, std::int32_t key,
                     std::array<std::int32_t, 3> rates, double base);

    // The full chance p x pinch x crowd x bogey, computed once.
    double full_chance();

    state_t* system;
    unit::unit_t* unit;
    std::array<std::int32_t, 3> rates;
    double base;
    std::int32_t state = 0;
    std::int32_t pinch_state = 0;
    std::int32_t crowd_state = 0;
    std::int32_t bogey_state = 0;
    double full = std::numeric_limits<double>::quiet_NaN();
    double roll = std::numeric_limits<double>::max();

private:
    void run(std::int32_t key);
    double pinch_factor();
    double crowd_factor();
    double bogey_factor();
    // A factor not yet known to apply, for the pre-checks: the larger of 1
    // and its rate x 0.01, so that the pre-checks never fail a roll that
    // the full chance would pass.
    double unsettled(std::size_t rate) const;
};

// The crowd rule: walking the battle's units by serial, each foe (non-zero
// foe byte) without record flag 70 bit 1, not in the special state, outside
// group 0x24000019 and within Chebyshev distance 3 of the unit's footprint
// counts; one with foe bit 2 or ally bits 2/3 decides at once, else three
// do.
bool crowd_rule_holds(state_t& system, unit::unit_t& unit);

// The party-bonus gate: true only for an id whose high byte is 0x13 that the
// party-bonus table (rebuilt when the player record's best level changed)
// lists without a record of the unit's record id.
bool party_bonus_gate(state_t& system, const unit::unit_t& unit, std::int32_t key);

// A row's key id: 0 with bit 2 of byte 44, else its word at byte 8.
std::int32_t trigger_key(const info::passiveinf_t& row);

// One row's trigger roll as every passive trigger makes it: the row's key
// stream (at most one roll per act), its chance (`chance` x the pinch,
// crowd and bogey factors). The stream moves as the roll does.
bool passive_fires(state_t& system, unit::unit_t& unit, const info::passiveinf_t& row,
                   double chance);

// The rows of `kind` whose trigger roll passed, shuffled with the shared
// generator. `chance` gives a row's base chance.
std::vector<const info::passiveinf_t*> passives_shuffled(
    state_t& system, unit::unit_t& unit, std::int32_t kind,
    const std::function<double(const info::passiveinf_t&)>& chance);

// The visitor of try_passive_skills: (partner id, row, skill record, the
// row's list index); true accepts and stops.
using passive_skill_visitor_t =
    std::function<bool(gameid::RACE_ID partner, const info::passiveinf_t& row,
                       const info::skillinf_t& skill, std::size_t entry)>;

// Offers the skills of the rows passives_shuffled gives (base chance the
// row's float at byte 32) in list order; a kind-92 record offers one of its
// alternatives, chosen by weight on the dungeon's reaction stream. Rows
// without a skill record (or without alternatives) are passed over. True
// when the visitor accepted.
bool try_passive_skills(state_t& system, unit::unit_t& unit, std::int32_t kind,
                        const passive_skill_visitor_t& visitor);

// The reaction record of a unit on itself with the partner and skill, use
// flags 0x109.
std::unique_ptr<reaction_t> make_reaction_use(const std::shared_ptr<unit::unit_t>& unit,
                                              std::int32_t partner, const info::skillinf_t* skill);
// Appends the record to the back of the first queue, or of the second with
// `second`.
void push_reaction(state_t& system, std::unique_ptr<reaction_t> record, bool second);
void push_reaction_use(state_t& system, unit::unit_t& unit, std::int32_t partner,
                       const info::skillinf_t& skill, bool second);

// The reaction of kind `kind`: queued in the second queue when the use is
// a follow-up (its `live` byte), else in the first. True when queued.
bool trigger_passive_skill(unit::unit_t& unit, std::int32_t kind, const use_context_t& use);
bool trigger_passive_skill_a(unit::unit_t& unit, std::int32_t kind);
bool trigger_passive_skill_b(unit::unit_t& unit, std::int32_t kind);
// Appends the reaction use directly, queue chosen as trigger_passive_skill.
void queue_passive_use(unit::unit_t& unit, const use_context_t& use, std::int32_t partner,
                       const info::skillinf_t& skill);

}  // namespace tavrin::battle::logic
