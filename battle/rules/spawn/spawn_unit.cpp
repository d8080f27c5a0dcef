// Enemies and stop units coming onto the floor: level, side bytes, seeds,
// registration and presentation; the appear time and the fade-in of a
// held actor.

#include <algorithm>
#include <bit>
#include <memory>
#include <set>

#include "battle/rules/party/unit_factories.h"
#include "battle/rules/spawn/actor_making_port.h"
#include "battle/rules/spawn/spawn_level.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/data/state.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/drops.h"
#include "gamedata/tables/floor_records.h"
#include "gamedata/tables/small_records.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"

namespace tavrin::battle {

namespace {

// Turns a record and a cell into a registered enemy unit, with an actor if one is wanted. The
// record is settled first, since a mutant may be replaced by another one, and the level, side byte
// and seeds then go into the init record from which the unit is made. Registration comes before
// the actor work, and without an actor port the unit still exists in the battle state. The last
// two methods pass later presentation calls to the same port.
constexpr std::int32_t mutant_level_cell = 119;
constexpr std::int32_t substitution_kind = 49;
constexpr std::int32_t preload_kind = 41;

// The record named by the first kind-49 row under the record's own id that
// names an existing record; null when none.
const info::unitinf_t* substitute_of(const info::unitinf_t& record) {
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(record.id())) {
        if (row.kind() != substitution_kind) {
            continue;
        }
        if (const info::unitinf_t* target = info::find_unitinf(row.parameter(0));
            target != nullptr) {
            return target;
        }
    }
    return nullptr;
}

// The enemy-side byte of a spawned unit.
std::uint8_t enemy_side_byte(bool stacked, bool mutant) {
    if (mutant) {
        // A mutant has the bits 0x0C in place of 0x01, and stacking adds 0x02 to them. Without the
        // mutant flag, stacking replaces 0x01 by 0x02. The hostile count in spawn_reinforcement
        // depends on these values.
        return stacked ? 0x0E : 0x0C;
    }
    return stacked ? 0x02 : 0x01;
}

// Used with both signs, so the lowest 32-bit value is never a result. That value is
// floor_level_value, and a computed level therefore cannot be mistaken for the request for the
// floor's level.
constexpr std::int64_t level_bound = 0x7FFFFFFF;

}  // namespace

std::int32_t spawn_level(std::int32_t level, std::int32_t floor_level, std::int32_t floor_bonus,
                         std::int32_t mutant_bonus) {
    // The first operand is widened before the additions, so they cannot overflow 32 bits. With the
    // floor's level asked for, floor level 12, floor bonus 3 and mutant bonus 5 give 20.
    const std::int64_t sum =
        std::int64_t{level == floor_level_value ? floor_level : level} + floor_bonus + mutant_bonus;
    return static_cast<std::int32_t>(std::clamp(sum, -level_bound, level_bound));
}

// Returns an empty result for a null record or when no unit could be made, and in both cases
// nothing has been registered. The cell is taken as given, so the caller has to choose a suitable
// one beforehand.
spawned_unit_t state_t::spawn_unit(const info::unitinf_t* record, horizontal_t<std::int32_t> cell,
                                   std::int32_t direction, std::int32_t level_mode,
                                   std::int32_t level, bool stacked, bool mutant, bool no_actor,
                                   const std::shared_ptr<void>& hold, std::int32_t hide_option,
                                   std::int32_t caller_value) {
    if (record == nullptr) {
        return {};
    }
    // 1. Substitutions repeat; a chain that comes back to a record met
    // before stops there and spawns that record.
    if (mutant) {
        // The starting id is in the set from the outset, so a chain that leads straight back to it
        // is noticed too.
        std::set<std::int32_t> met{record->id()};
        while ((record->flags_f() & 0x02) != 0) {
            const info::unitinf_t* next = substitute_of(*record);
            if (next == nullptr) {
                break;
            }
            // The record is replaced before the repeat test: a chain from A to B to C and back to
            // B ends with B, not C.
            record = next;
            if (!met.insert(next->id()).second) {
                break;
            }
        }
    }
    // 2. Summed in 64 bits and kept within +-0x7FFFFFFF.
    const info::floorinf_t* floor_info = floor_record();
    const std::int32_t floor_level = floor_info != nullptr ? floor_info->level() : 0;
    std::int32_t floor_bonus = 0;
    // The bonus needs level mode 1 and a difficulty record; in other cases it stays 0. Stacked
    // units read the first bound table and the rest read the second, both at the floor's level.
    if (level_mode == 1 && difficulty != nullptr) {
        const info::bound_table_t table =
            stacked ? difficulty->bound_table_a() : difficulty->bound_table_b();
        floor_bonus = info::bounded_value_at(floor_level, table, 0);
    }
    const std::int32_t final_level = spawn_level(
        level, floor_level, floor_bonus, mutant ? config::get_int(mutant_level_cell, 0) : 0);
    // 3.
    unit::side_t side;
    side.foe = enemy_side_byte(stacked, mutant);
    // 4.
    const auto x = static_cast<std::uint32_t>(cell.x);
    const auto y = static_cast<std::uint32_t>(cell.y);
    // Mixing the cell into the battle seeds gives units on different cells different seeds in most
    // cases, without a draw from any generator. For x = 3 and y = 5 the four words turn by 6, 3, 5
    // and 8 bits. The mask keeps each count within 0 to 31.
    const std::array<std::uint32_t, 4> rotated{
        std::rotl(seeds[0], static_cast<int>((x ^ y) & 31u)),
        std::rotl(seeds[1], static_cast<int>(x & 31u)),
        std::rotl(seeds[2], static_cast<int>(y & 31u)),
        std::rotl(seeds[3], static_cast<int>((x + y) & 31u))};
    // 5.
    unit::enemy_init_record_t made;
    unit::make_init_record(made, this, *serial_counter, record, cell, direction, side, rotated,
                           nullptr);
    made.fresh = true;
    made.general = caller_value;
    made.level = final_level;
    // From here on the record may be the substitute, and the steps below read its flags, not those
    // of the record passed in.
    const std::shared_ptr<unit::enemy_unit_t> enemy = make_enemy_unit(made);
    if (enemy == nullptr) {
        return {};
    }
    // 6.
    add_unit(enemy);
    // The unit is added to the battle before it enlists, so it is already part of the state when
    // that call runs.
    enemy->enlist();
    // 7.
    if ((record->flags_c() & 0x02) != 0) {
        // The kept stop-unit cells are dropped when a unit with this flag joins, as they were
        // worked out without it.
        stop_unit_cells.reset();
    }
    // 8.
    const actor_making_port_t* actors = actor_making();
    if (actors != nullptr) {
        // The first two parameters of each such passive name what to load, and 0x80000000 marks
        // one that is not used. This happens even when no_actor is set, so the loading does not
        // wait for the actor.
        for (const auto& [row, count] : enemy->passives_of(preload_kind)) {
            for (std::size_t i = 0; i < 2; ++i) {
                if (row->parameter(i) != floor_level_value) {
                    actors->preload(*this, row->parameter(i));
                }
            }
        }
    }
    // 9.
    actor_node_t chain;
    // The chain stays empty when no actor is wanted or there is no port. Otherwise the actor is
    // attached first, because hiding and holding work on the chain that this returns.
    if (!no_actor && actors != nullptr) {
        chain = actors->attach_unit_actor(*this, *enemy, hold != nullptr).chain;
        actors->hide_and_hold(*this, chain, enemy->serial, hold, hide_option);
    }
    // 10.
    if ((side.foe & unit::side_t::foe_grade2) != 0) {
        note_appear_time(*enemy);
        // The stack shares ownership of the unit, and units are appended in the order they were
        // spawned.
        unit_stack.push_back(enemy);
    }
    // 11.
    return {enemy, chain};
}

// Does nothing without an actor port, so rules can call it whether or not there is a presentation.
void state_t::note_appear_time(unit::unit_t& unit) {
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        actors->note_appear_time(*this, unit);
    }
}

// Passes the hold on to the port together with the unit; without a port the call has no effect.
void state_t::show_unit_actor(unit::unit_t& unit, const std::shared_ptr<void>& hold) {
    if (const actor_making_port_t* actors = actor_making(); actors != nullptr) {
        actors->show_unit_actor(*this, unit, hold);
    }
}

}  // namespace tavrin::battle
