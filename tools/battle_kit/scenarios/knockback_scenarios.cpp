/*
 * Sets up one knock-back act on a fresh floor, runs it and returns the outcome as text. The unit,
 * skill and text functions hand out the fixture tables as plain values; the run does not read them
 * from there but finds its records by id in the loaded tables, so those must be written
 * beforehand. The run then goes in a fixed order: floor, skill check, units, act, dump. The ids
 * below tie the table rows, the names and the placed units together, so a changed id also needs
 * new fixture tables.
 */
#include "tools/battle_kit/scenarios/knockback_scenarios.h"

#include <algorithm>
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
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace ks_unit = tavrin::battle::unit;
namespace ks_logic = tavrin::battle::logic;

constexpr std::int32_t ks_hero = 10;
constexpr std::int32_t ks_slime = 500;
// Bit 5 of byte 70: its pile-up entry carries code 12.
constexpr std::int32_t ks_loud = 502;
// The strike and its knock-back row: two rows of one skill.
constexpr std::int32_t ks_skill = 0x22001B00;

// Fills a row by byte offset: id at 0, kind at 28, distance at 36. The id is not a parameter, so
// each call yields another row of the same skill; ks_row(21, 1) is the kind 21 row with distance
// 1.
tavrin::info::skillinf_t ks_row(std::int32_t kind, std::int32_t distance) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, ks_skill);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    row.set_i32_at(36, distance);
    return row;
}

// Makes a unit from its table record, adds it to the system and sets its HP, in that order. The
// player flag picks the init record type and the factory, and the record for id has to be in the
// loaded unit table.
std::shared_ptr<ks_unit::unit_t> ks_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::int32_t dir,
                                         bool player) {
    ks_unit::side_t side;
    if (player) {
        side.ally = ks_unit::side_t::ally_player;
        ks_unit::init_record_t init;
        ks_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        // Drops what was cached before this unit joined, so that a later player lookup does not
        // answer from the older state.
        system.player_cache.reset();
        ks_unit::set_player_hp(*made, 50.0);
        return made;
    }
    // Reached for non-players only, since the player branch returns above.
    side.foe = 1;
    ks_unit::enemy_init_record_t init;
    ks_unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                              {x, y}, dir, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    // The maximum can be asked for only once the unit exists. It comes to 250 for the slime and
    // 150 for the loud unit.
    made->set_hp(made->max_hp(), false);
    return made;
}

}  // namespace

std::vector<std::string> knockback_scenario_names() {
    return {"knockback-chain"};
}

// Searches the list above, so a name added there is accepted here at once. The run has a single
// setup and does not branch on the name, so a second name would need a branch of its own.
bool is_knockback_scenario(const std::string& name) {
    const auto names = knockback_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> knockback_scenario_units() {
    // 0x20 is 1 << 5, the bit that sets the loud unit apart; the other two rows leave flags_70 at
    // its default.
    return {unit_row({.id = ks_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = ks_slime, .kind = 1, .bases = {250, 1, 1, 1}}),
            unit_row({.id = ks_loud, .kind = 1, .bases = {150, 1, 1, 1}, .flags_70 = 0x20})};
}

std::vector<tavrin::info::skillinf_t> knockback_scenario_skills() {
    // Kind 2 with distance 0 is the strike and kind 21 with distance 1 the knock-back. An act that
    // names ks_skill covers both.
    return {ks_row(2, 0), ks_row(21, 1)};
}

std::vector<std::uint8_t> knockback_scenario_texts() {
    // Group 1 is keyed by unit id and gives the names; group 2 is keyed by message number. The
    // names use the same constants as the unit rows, so the two tables stay in step.
    const texts_t groups = {{1, {{ks_hero, "Hero"}, {ks_slime, "Slime"}, {ks_loud, "Loud"}}},
                            {2,
                             {{14, "<unit> takes <num><col>"},
                              {204, "<unit> is knocked back"},
                              {205, "<unit> is blown away"},
                              {206, "<unit> is in the way"},
                              {207, "<col>the wall[]"},
                              {208, "<unit> is struck"}}}};
    return text_table_bytes(groups);
}

std::string run_knockback_scenario(const std::string& name) {
    if (!is_knockback_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // An empty string means that the skill was found. The check stands before the act so that
    // absent tables give a message in place of a misleading dump.
    if (const std::string missing = missing_scenario_skill({ks_skill}, "knock-back");
        !missing.empty()) {
        return missing;
    }

    // The three stand in one row at x = 2, 3 and 4. Pushed one cell away from the hero, the slime
    // would land on 3 + 1 = 4, which is taken, and that starts the chain.
    auto hero = ks_make(system, ks_hero, 2, 2, 2, true);
    auto target = ks_make(system, ks_slime, 3, 2, 6, false);
    // The returned pointer is not kept: the act names only user and target, and this unit takes
    // part through its position on the floor.
    ks_make(system, ks_loud, 4, 2, 6, false);

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    const std::int32_t result =
        run_scenario_act(orders, act, {.user = hero, .target = target, .skill_id = ks_skill});

    std::ostringstream out;
    print_scenario_outcome(out, name, result, orders);
    print_scenario_units(out, system);
    // Has to follow the unit rows, which still read the system.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
