/*
 * Runs one act in which an enemy lays traps around itself, and dumps the orders, the floor objects
 * and the state of the enemy's first decision stream. The file also builds the unit, skill, text
 * and config tables for it: the skill row says how many traps each ring gets, and the config table
 * says which traps there are and with what weight. The run resets the config, places both units,
 * seeds the decision stream, executes the act and prints. The stream must be seeded after the
 * enemy exists, since it is part of that unit's ai state.
 */
#include "tools/battle_kit/scenarios/trap_scenarios.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>

#include "battle/presentation/act/act_action.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/state/logic_access.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/tables/config.h"
#include "gamedata/tables/config_table.h"
#include "tlib/info_tables.h"
#include "tlib/tdl_writer.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace ts_unit = tavrin::battle::unit;
namespace ts_logic = tavrin::battle::logic;

constexpr std::int32_t ts_hero = 10;
constexpr std::int32_t ts_imp = 500;
constexpr std::int32_t ts_spike = 0x01000011;
constexpr std::int32_t ts_pit = 0x01000012;
constexpr std::int32_t ts_ring_skill = 0x22001E00;
constexpr std::int32_t ts_ring_text = 512;

// Makes the player or an enemy from the row of `id`, which must be loaded, and adds it to the
// system. The player also joins the party chain and gets 50 HP; the enemy keeps the HP it is made
// with.
std::shared_ptr<ts_unit::unit_t> ts_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::int32_t dir,
                                         bool player) {
    ts_unit::side_t side;
    if (player) {
        side.ally = ts_unit::side_t::ally_player;
        ts_unit::init_record_t init;
        ts_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        // Comes after add_unit, so that a player cached before this one is not kept.
        system.player_cache.reset();
        ts_unit::set_player_hp(*made, 50.0);
        return made;
    }
    side.foe = 1;
    ts_unit::enemy_init_record_t init;
    ts_unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                              {x, y}, dir, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

// Lists the floor objects in the order of their serials, whatever order the list holds them in, so
// the dump does not depend on how the list is kept.
void ts_print_objects(std::ostringstream& out, tavrin::battle::system_t& system) {
    std::vector<std::shared_ptr<ts_unit::lower_t>> objects;
    for (const auto& entry : system.lowers->entries()) {
        // An entry may hold no object; dropping it here lets the sort and the print read each
        // pointer without a check.
        if (entry.object != nullptr) {
            objects.push_back(entry.object);
        }
    }
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a->serial < b->serial; });
    for (const auto& object : objects) {
        // Null for an object that is not an ltrap_t; its flag then prints as 0, the same as a trap
        // whose ext is not set.
        const auto* trap = dynamic_cast<const ts_unit::ltrap_t*>(object.get());
        // The serial and the record id are in hex, and std::dec comes back before the position. A
        // spike reads "record 0x1000011"; an object without a record prints 0x0.
        out << "object 0x" << std::hex << object->serial << " record 0x"
            << (object->record != nullptr ? object->record->id() : 0) << std::dec << " at "
            << object->x << "," << object->y << " flag " << (trap != nullptr && trap->ext ? 1 : 0)
            << "\n";
    }
}

}  // namespace

std::vector<std::string> trap_scenario_names() {
    return {"ring-trap"};
}

// Compares the whole name, with upper and lower case told apart.
bool is_trap_scenario(const std::string& name) {
    const auto names = trap_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> trap_scenario_units() {
    // The spike starts hidden (byte 71 bit 0); both are traps of kind 3.
    tavrin::info::unitinf_t spike = unit_row({.id = ts_spike, .kind = 4, .flags_71 = 0x01});
    // The trap kind goes in at byte 20 of the finished row, for the spike here and for the pit
    // below; the hidden bit is given to the spike alone.
    spike.set_i32_at(20, 3);
    tavrin::info::unitinf_t pit = unit_row({.id = ts_pit, .kind = 4});
    pit.set_i32_at(20, 3);
    return {unit_row({.id = ts_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = ts_imp, .bases = {30, 1, 1, 1}}), spike, pit};
}

std::vector<tavrin::info::skillinf_t> trap_scenario_skills() {
    // Kind 59: text key 512 (int16 at 34); ring counts 2, 0, 3, 0 (bytes
    // 36 to 39); keep chances NaN (every cell), 1, 0.5, 1 (reals at 52 to
    // 64).
    tavrin::info::skillinf_t ring{};
    ring.set_i32_at(0, ts_ring_skill);
    ring.set_i32_at(8, 0x23FFFFFF);
    ring.set_i32_at(28, 59);
    ring.set_i16_at(34, ts_ring_text);
    // Ring r has its count at byte 36 + r and its chance at byte 52 + 4r. Ring 2 thus reads 3 from
    // byte 38 and 0.5 from byte 60. Bytes 37 and 39 are not written: the zeroed row already gives
    // rings 1 and 3 a count of 0.
    ring.set_u8_at(36, 2);
    ring.set_u8_at(38, 3);
    // A NaN is neither below nor above any number, so this cell must stay a NaN and not be tidied
    // into 0; it is the case where ring 0 keeps all its cells.
    ring.set_f32_at(52, std::numeric_limits<float>::quiet_NaN());
    ring.set_f32_at(56, 1.0f);
    ring.set_f32_at(60, 0.5f);
    ring.set_f32_at(64, 1.0f);
    return {ring};
}

std::vector<std::uint8_t> trap_scenario_texts() {
    // The message key is the constant that the skill row carries at byte 34, so the row and its
    // text cannot drift apart.
    const texts_t groups = {
        {1, {{ts_hero, "Hero"}, {ts_imp, "Imp"}, {ts_spike, "Spike"}, {ts_pit, "Pit"}}},
        {2, {{ts_ring_text, "<unit> sets traps around itself."}}}};
    return text_table_bytes(groups);
}

std::vector<std::uint8_t> trap_scenario_config() {
    // The ring traps' table: cells 206/207 the spike with weight 1, 208/209
    // the pit with weight 3; 210 is empty and ends it. The checkers hold
    // their mark.
    tavrin::tdl::writer_t w = tavrin::tdl::writer_t::open_array();
    // A cell's id is its position in the array, so each pass must write exactly one value. Leaving
    // out a null would move all later cells down by one, and the spike would no longer be found at
    // 206.
    for (std::int32_t id = 0; id < 248; ++id) {
        if (id == 206) {
            w.put_int(ts_spike);
        } else if (id == 207) {
            // Weights are written as doubles and trap ids as ints; the two alternate, each id
            // followed by its weight.
            w.put_double(1.0);
        } else if (id == 208) {
            w.put_int(ts_pit);
        } else if (id == 209) {
            w.put_double(3.0);
        } else if (std::find(std::begin(tavrin::config::btconfig_checkers),
                             std::end(tavrin::config::btconfig_checkers),
                             id) != std::end(tavrin::config::btconfig_checkers)) {
            w.put_uint(tavrin::config::checker_mark);
        } else {
            w.put_null();
        }
    }
    return w.finish();
}

std::string run_trap_scenario(const std::string& name) {
    if (!is_trap_scenario(name)) {
        return {};
    }
    // Drops config state left from before, so the run does not start from another table.
    tavrin::config::reset();
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    if (const std::string missing = missing_scenario_skill({ts_ring_skill}, "trap");
        !missing.empty()) {
        return missing;
    }
    // The hero takes no part in the act, and the returned pointer is not needed.
    ts_make(system, ts_hero, 10, 2, 4, true);
    // Held until the end of the run, because `ai` is taken from this unit and read again after the
    // act.
    const std::shared_ptr<ts_unit::unit_t> imp = ts_make(system, ts_imp, 2, 2, 2, false);
    ts_logic::ai_t* ai = ts_logic::ai_of(*imp);
    // Replaces the stream the unit was made with, so the draws of the act start from a known
    // state.
    ai->stream[0] = tavrin::Xorshift::xorshift_t<64>(trap_scenario_decision_seed);

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    // The act names no target: `target` is left at its default and no_target is set to 1.
    const std::int32_t result =
        run_scenario_act(orders, act, {.user = imp, .skill_id = ts_ring_skill, .no_target = 1});

    std::ostringstream out;
    print_scenario_outcome(out, name, result, orders);
    ts_print_objects(out, system);
    // The state after the act. One draw more or less changes this number even where the same traps
    // were laid.
    out << "decision stream 0x" << std::hex << ai->stream[0].state() << std::dec << "\n";
    rig.shared().reset();
    // Drops this scenario's trap table, so that a later run in the same process does not meet it.
    tavrin::config::reset();
    return out.str();
}

}  // namespace battle_kit
