/*
 * Runs one of four acts that move or merge units and returns the orders and the end state as text.
 * The table functions provide the rows for units, skills and texts; the run finds them again by id
 * in the loaded tables. After the floor and skill checks, the scenario name selects the units,
 * their cells, the target and the skill, and from there all four share one path through the act
 * and the dump. The id of a unit also decides its class, so the constants below steer both the
 * tables and the setup.
 */
#include "tools/battle_kit/scenarios/movement_scenarios.h"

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
#include "battle/rules/unit/kinds/valet_unit.h"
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

namespace ms_unit = tavrin::battle::unit;
namespace ms_logic = tavrin::battle::logic;

// ms_make branches on these ids: 10 becomes the player, 600 and 601 become valets, and any other
// id an enemy. A new ally id has to be added to that test as well.
constexpr std::int32_t ms_hero = 10;
constexpr std::int32_t ms_pixie = 600;
constexpr std::int32_t ms_sprite = 601;
constexpr std::int32_t ms_slime = 500;
constexpr std::int32_t ms_imp = 530;
constexpr std::int32_t ms_ogre = 540;
// The rows of kinds 20, 49 and 22 (spawn, gather).
constexpr std::int32_t ms_dash = 0x22001C00;
constexpr std::int32_t ms_swap = 0x22001C01;
constexpr std::int32_t ms_spawn = 0x22001C02;
constexpr std::int32_t ms_gather = 0x22001C03;

// Sets the id, the kind and the three integers at offsets 32, 36 and 40, whose meaning depends on
// the kind. Chances and the partner word are not covered; the combine rows add them afterwards.
tavrin::info::skillinf_t ms_row(std::int32_t id, std::int32_t kind, std::int32_t at32,
                                std::int32_t at36, std::int32_t at40) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    row.set_i32_at(40, at40);
    return row;
}

// Makes the unit whose class follows from its id, adds it to the system and, for the player and
// the valets, enters it in the party chain. Those two classes also get their HP here; enemies are
// returned without it, and the combine scenarios set their own.
std::shared_ptr<ms_unit::unit_t> ms_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::int32_t dir) {
    ms_unit::side_t side;
    const tavrin::info::unitinf_t* record = tavrin::info::find_unitinf(id);
    if (id == ms_hero) {
        side.ally = ms_unit::side_t::ally_player;
        ms_unit::init_record_t init;
        ms_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        // Clears the cached player so that lookups after this point see the unit just added.
        system.player_cache.reset();
        ms_unit::set_player_hp(*made, 50.0);
        return made;
    }
    if (id == ms_pixie || id == ms_sprite) {
        side.ally = ms_unit::side_t::ally_valet;
        ms_unit::valet_init_record_t init;
        ms_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system.add_unit(made);
        // Valets enter the chain in the order of the calls. The dash setup makes the hero first,
        // then the pixie, then the sprite.
        system.register_in_party_chain(made);
        made->set_hp(20.0, false);
        return made;
    }
    // All remaining ids land here, a mistyped one included.
    side.foe = 1;
    ms_unit::enemy_init_record_t init;
    ms_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                              system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

}  // namespace

std::vector<std::string> movement_scenario_names() {
    return {"dash-through", "swap", "combine-spawn", "combine-gather"};
}

// Checks the list above. The run handles the first two names by comparison and takes the rest as
// combines, so a new name must get its branch before that last case.
bool is_movement_scenario(const std::string& name) {
    const auto names = movement_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> movement_scenario_units() {
    // Each unit that a scenario places needs a row here. The ogre is never placed by the setup; it
    // has a row because the combine skills name it as their result.
    return {unit_row({.id = ms_hero, .kind = 1, .bases = {50, 5, 5, 5}}),
            unit_row({.id = ms_slime, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = ms_imp, .kind = 1, .bases = {30, 1, 1, 1}}),
            unit_row({.id = ms_ogre, .kind = 1, .bases = {80, 1, 1, 1}}),
            unit_row({.id = ms_pixie, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = ms_sprite, .kind = 1, .bases = {20, 1, 1, 1}})};
}

std::vector<tavrin::info::skillinf_t> movement_scenario_skills() {
    // The dash: two cells, shown. The swap: facing the target, shown. The
    // combines: partner 530, result 540, partner word 7, a certain chance.
    tavrin::info::skillinf_t spawn = ms_row(ms_spawn, 22, 1, ms_imp, ms_ogre);
    tavrin::info::skillinf_t gather = ms_row(ms_gather, 22, 0, ms_imp, ms_ogre);
    // The loop goes over pointers so that it changes the two rows themselves; a loop over values
    // would alter copies. It has to run before the rows are copied into the returned list.
    for (tavrin::info::skillinf_t* row : {&spawn, &gather}) {
        row->set_i32_at(44, 7);
        row->set_f32_at(60, 1.0f);
        row->set_f32_at(64, 1.0f);
    }
    // The dash has its two cells at offset 32 and the shown flag at 36. The swap has 0 and 1 in
    // the same places.
    return {ms_row(ms_dash, 20, 2, 1, 0), ms_row(ms_swap, 49, 0, 1, 0), spawn, gather};
}

std::vector<std::uint8_t> movement_scenario_texts() {
    // Group 1 holds names for units and also for a skill, as the dash is listed there by its skill
    // id. The other three skills have no name here.
    const texts_t groups = {{1,
                             {{ms_hero, "Hero"},
                              {ms_slime, "Slime"},
                              {ms_imp, "Imp"},
                              {ms_ogre, "Ogre"},
                              {ms_pixie, "Pixie"},
                              {ms_sprite, "Sprite"},
                              {ms_dash, "Rush"}}},
                            {2,
                             {{143, "<unit> joins <str>"},
                              {144, "<unit> appears"},
                              {172, "They gather"},
                              {228, "<unit> cannot use <skill>"}}}};
    return text_table_bytes(groups);
}

std::string run_movement_scenario(const std::string& name) {
    if (!is_movement_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // All four skills are required for any of the scenarios, so an incomplete skill table is
    // reported before a unit is placed.
    if (const std::string missing =
            missing_scenario_skill({ms_dash, ms_swap, ms_spawn, ms_gather}, "moving");
        !missing.empty()) {
        return missing;
    }

    std::shared_ptr<ms_unit::unit_t> user;
    std::shared_ptr<ms_unit::unit_t> target;
    // The dash branch below relies on this starting value; the others replace it.
    std::int32_t skill_id = ms_dash;
    if (name == "dash-through") {
        // The hero starts at x = 1 and the dash covers two cells, x = 2 and x = 3, which are both
        // held by allies. Its way is therefore full up to the cell where it would end, 1 + 2 = 3.
        user = ms_make(system, ms_hero, 1, 2, 2);
        ms_make(system, ms_pixie, 2, 2, 4);
        ms_make(system, ms_sprite, 3, 2, 4);
        // The dash is aimed at nobody else, so the user stands in as its own target.
        target = user;
    } else if (name == "swap") {
        // The two stand on diagonal neighbours, (2, 2) and (3, 3), so a swap changes both
        // coordinates of each.
        user = ms_make(system, ms_hero, 2, 2, 4);
        target = ms_make(system, ms_slime, 3, 3, 6);
        skill_id = ms_swap;
    } else {
        // Spawn puts the imps at x = 10 and 12, with one free cell at 11 between them; gather puts
        // them side by side at 9 and 10. The hero is on the floor but is not named in the act.
        const bool spawn = name == "combine-spawn";
        ms_make(system, ms_hero, 2, 2, 4);
        user = ms_make(system, ms_imp, spawn ? 10 : 9, 2, 6);
        // The partner is not passed to the act. It has to be found through the partner id in the
        // skill row, so it must be an ms_imp.
        auto partner = ms_make(system, ms_imp, spawn ? 12 : 10, 2, 6);
        // The HP values are unequal and below the imp's base of 30, so the two imps can be told
        // apart by HP; together they make 43.
        user->set_hp(25.5, false);
        partner->set_hp(17.5, false);
        target = user;
        skill_id = spawn ? ms_spawn : ms_gather;
    }

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    // User and target are set in every branch above, so neither is null here.
    const std::int32_t result =
        run_scenario_act(orders, act, {.user = user, .target = target, .skill_id = skill_id});

    std::ostringstream out;
    print_scenario_outcome(out, name, result, orders);
    print_scenario_units(out, system);
    // Comes last because the unit rows are still printed from the system.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
