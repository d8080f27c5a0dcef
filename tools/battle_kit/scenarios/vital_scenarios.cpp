/*
 * Runs one of four small battles about HP, experience, curses and the turn end, and dumps the
 * orders, the units and the records they change. Three scenarios go through the act execution;
 * "turn-end" calls the turn end routines directly. The run first replaces some of the harness's
 * hooks with the program's own, then makes the floor and the units, and the chosen branch collects
 * its orders in one list that is printed at the end. The table functions build the matching rows,
 * and their numbers are chosen to work together: heal amounts, HP, experience and level
 * thresholds.
 */
#include "tools/battle_kit/scenarios/vital_scenarios.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/defeat/defeat_reports.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocate/battle_rules_logic_action_relocate_install.h"
#include "battle/rules/logic/action/relocation.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/logic/action/vitals/battle_rules_logic_action_vitals_install.h"
#include "battle/rules/logic/turn_end/battle_rules_logic_turn_end_install.h"
#include "battle/rules/logic/turn_end/turn_end_routines.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/enemy_unit.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/tables.h"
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

namespace vs_unit = tavrin::battle::unit;
namespace vs_logic = tavrin::battle::logic;

// These ids link the tables, the texts and the run: a unit or item made in the run needs its row
// in vital_scenario_units.
constexpr std::int32_t vs_hero = 10;
constexpr std::int32_t vs_enemy = 500;
constexpr std::int32_t vs_ghoul = 503;
constexpr std::int32_t vs_mimic = 504;
constexpr std::int32_t vs_companion = 600;
constexpr std::int32_t vs_sword = 0x03000010;
constexpr std::int32_t vs_shield = 0x03000011;
// The rows: the heal of 0.3, the heal of 30, the curse of one item (rate
// 0.5), the skill the hero learns at level 2 and the deviltry skill of
// cost 10 (the DP cap).
constexpr std::int32_t vs_mend = 0x22001000;
constexpr std::int32_t vs_feast = 0x22001001;
constexpr std::int32_t vs_hex = 0x22001002;
constexpr std::int32_t vs_learned = 0x22001003;
constexpr std::int32_t vs_devil = 0x22001004;
// Used twice, as the carrier of a passive row and as the id of the condition row, which ties the
// two together.
constexpr std::int32_t vs_disguised = 0x24000019;
constexpr std::uint32_t vs_hit_seed = 2463534242u;
// Half of the cost of 10 in the deviltry skill's row, so the DP starts below the cap and a change
// either way can be seen.
constexpr float vs_start_dp = 5.0f;

// An effect row of `kind` with the gauge p1, the base p2 and the floats.
tavrin::info::skillinf_t vs_row(std::int32_t id, std::int32_t kind, std::int32_t p0,
                                std::int32_t p1, std::int32_t p2, float f0, float f1, float f2) {
    // Zeroed first, so the bytes between the ones set here stay 0. The three ints lie side by side
    // from byte 32 and the three floats from byte 52, four bytes apart.
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, p0);
    row.set_i32_at(36, p1);
    row.set_i32_at(40, p2);
    row.set_f32_at(52, f0);
    row.set_f32_at(56, f1);
    row.set_f32_at(60, f2);
    return row;
}

// Two reals go to bytes 32 and 36, and which one counts depends on the kind: the ghoul's row uses
// the first, the mimic's the second. The bytes not set stay 0, the masks among them, so the row
// applies without a restriction.
tavrin::info::passiveinf_t vs_passive(std::int32_t carrier, std::int32_t kind, float r1, float r2) {
    tavrin::info::passiveinf_t p{};
    p.set_i32_at(0, carrier);
    p.set_i32_at(12, kind);
    p.set_f32_at(32, r1);
    p.set_f32_at(36, r2);
    return p;
}

// Makes a player, a companion or, for any other `ally`, an enemy, and adds it to the system. All
// face direction 4, and no HP is set here: the run gives the hero 20, the Slime 10 and the
// companion 20 afterwards, while the ghoul and the mimic keep what they are made with.
std::shared_ptr<vs_unit::unit_t> vs_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::uint8_t ally) {
    vs_unit::side_t side;
    if (ally == vs_unit::side_t::ally_player) {
        side.ally = ally;
        vs_unit::init_record_t init;
        vs_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        // Done after add_unit, so a player cached before does not outlive the change.
        system.player_cache.reset();
        return made;
    }
    if (ally == vs_unit::side_t::ally_valet) {
        side.ally = ally;
        vs_unit::valet_init_record_t init;
        vs_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        return made;
    }
    side.foe = 1;
    vs_unit::enemy_init_record_t init;
    vs_unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                              {x, y}, 4, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

// Prints a line of level and HP for each unit, and a second line with its condition groups if it
// has some. A unit without conditions gets no such line.
void vs_print_units(std::ostringstream& out, tavrin::battle::system_t& system) {
    for (const auto& [id, u] : system.units) {
        out << scenario_unit_at(id, *u) << " level " << u->level() << " hp "
            << dump_double(u->raw_hp()) << " max " << dump_double(u->max_hp()) << "\n";
        const vs_logic::group_list_t groups = vs_logic::group_list_of(*u);
        if (!groups.empty()) {
            // Hex stays on through the whole list of groups and is switched off only after the
            // last one. A unit in the disguise group ends its line with " 0x24000019".
            out << "conditions 0x" << std::hex << id;
            for (const std::int32_t group : groups) {
                out << " 0x" << group;
            }
            out << std::dec << "\n";
        }
    }
}

// One act of the hero or the enemy through the act execution; `act`
// receives the act order.
std::int32_t vs_act(tavrin::battle::act::order_list_t& orders,
                    std::shared_ptr<tavrin::battle::act::action_t>& act,
                    const std::shared_ptr<vs_unit::unit_t>& user,
                    const std::shared_ptr<vs_unit::unit_t>& target, std::int32_t skill_id) {
    return run_scenario_act(orders, act, {.user = user, .target = target, .skill_id = skill_id});
}

}  // namespace

// The run compares the first three names and takes what is left as "turn-end"; a new name needs
// its own branch before that last one.
std::vector<std::string> vital_scenario_names() {
    return {"heal", "drain-kill", "curse-one", "turn-end"};
}

bool is_vital_scenario(const std::string& name) {
    const auto names = vital_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> vital_scenario_units() {
    // The 0x04 in byte 73 is what binds this companion to the DP, which the turn-end scenario
    // needs.
    tavrin::info::unitinf_t companion =
        unit_row({.id = vs_companion, .kind = 1, .bases = {20, 1, 1, 1}, .flags_73 = 0x04});
    return {unit_row({.id = vs_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = vs_enemy, .bases = {30, 1, 1, 1}}),
            unit_row({.id = vs_ghoul, .bases = {30, 1, 1, 1}, .experience = 9.0f}),
            unit_row({.id = vs_mimic, .bases = {20, 1, 1, 1}}),
            companion,
            unit_row({.id = vs_sword, .kind = 7}),
            unit_row({.id = vs_shield, .kind = 8})};
}

std::vector<tavrin::info::skillinf_t> vital_scenario_skills() {
    tavrin::info::skillinf_t devil = vs_row(vs_devil, 1, 0, 0, 0, 0.0f, 0.0f, 0.0f);
    // The cost lies outside the fields that vs_row fills, so it is written on the finished row.
    devil.set_i16_at(6, 10);
    // The heals read the target's HP (23) as the base with factor 0: the
    // amount is f1 x f2.
    return {vs_row(vs_mend, 3, 0, 23, 23, 0.0f, 0.3f, 1.0f),
            vs_row(vs_feast, 3, 0, 23, 23, 0.0f, 30.0f, 1.0f),
            vs_row(vs_hex, 9, 1, 0, 0, 0.5f, 0.0f, 0.0f),
            vs_row(vs_learned, 1, 0, 0, 0, 0.0f, 0.0f, 0.0f), devil};
}

std::vector<tavrin::info::passiveinf_t> vital_scenario_passives() {
    // The ghoul's heal factor -1 (kind 45, masks 0: every row applies);
    // the mimic's disguise chance 1.0 (kind 84, the real at byte 36); the
    // companion bound to the DP by its record; the disguise group's row.
    return {vs_passive(vs_ghoul, 45, -1.0f, 0.0f), vs_passive(vs_mimic, 84, 0.0f, 1.0f),
            vs_passive(vs_disguised, 1, 0.0f, 0.0f)};
}

// The row carries nothing but its id, so that the disguise group exists in the condition table;
// all its other fields are 0.
std::vector<tavrin::info::conditioninf_t> vital_scenario_conditions() {
    tavrin::info::conditioninf_t c{};
    c.set_i32_at(0, vs_disguised);
    return {c};
}

std::vector<tavrin::info::levelinf_t> vital_scenario_levels() {
    // Level 1 from 0, level 2 from 5, level 3 from 100 (row 0 unused).
    std::vector<tavrin::info::levelinf_t> rows(4);
    // One threshold per row, with the level as the index: the loop runs over the rows, so the
    // array must hold at least as many numbers as the vector has rows.
    const std::int32_t thresholds[] = {0, 0, 5, 100};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].set_i32_at(8, thresholds[i]);
    }
    return rows;
}

std::vector<tavrin::info::masterinf_t> vital_scenario_masters() {
    // The hero learns the skill at levels 2 to 100.
    tavrin::info::masterinf_t master{};
    // The range starts at level 2, the level that the ghoul's experience is meant to bring, so a
    // level-up in drain-kill also shows the learning of vs_learned.
    master.set_i32_at(0, vs_hero);
    master.set_i32_at(8, vs_learned);
    master.set_i16_at(12, 2);
    master.set_i16_at(14, 100);
    master.set_f32_at(16, 100.0f);
    return {master};
}

std::vector<tavrin::info::deviltryinf_t> vital_scenario_devils() {
    tavrin::info::deviltryinf_t row{};
    // The same id stands at bytes 0 and 16. The cost is not in this row but at byte 6 of the skill
    // row, so the DP cap needs both tables.
    row.set_i32_at(0, vs_devil);
    row.set_i32_at(16, vs_devil);
    return {row};
}

std::vector<std::uint8_t> vital_scenario_texts() {
    // Group 1 gives names by id, for units, items and the learned skill alike, since messages such
    // as "<unit> learns <skill>" need both. Group 2 holds the message templates by key.
    const texts_t groups = {{1,
                             {{vs_hero, "Hero"},
                              {vs_enemy, "Slime"},
                              {vs_ghoul, "Ghoul"},
                              {vs_mimic, "Mimic"},
                              {vs_companion, "Pixie"},
                              {vs_learned, "Flare"},
                              {vs_sword, "Sword"},
                              {vs_shield, "Shield"}}},
                            {2,
                             {{3, "<unit> levels up"},
                              {4, "<unit> fell a level"},
                              {5, "<unit> learns <skill>"},
                              {14, "<unit> loses <num> HP"},
                              {16, "<unit> recovers <num> HP"},
                              {20, "<unit> gains <num> EXP"},
                              {86, "<item> is cursed"},
                              {182, "<unit> defeated: <num> EXP"}}}};
    return text_table_bytes(groups);
}

// Answers "" for an unknown name, a failure text if the floor cannot be made or a skill row is
// missing, and otherwise the dump.
std::string run_vital_scenario(const std::string& name) {
    if (!is_vital_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    // The DP changes, the level-up presentation, the disguise and the turn
    // end are the program's.
    tavrin::battle::battle_hooks_t& hooks = rig.root.hooks;
    // The slots are emptied before the install, so that what they hold afterwards comes from
    // install_vitals_hooks and not from the harness. All of this is done before the system is
    // made, so no part of the battle runs with the earlier hooks.
    hooks.dp_orders.Clear();
    hooks.dp_suborder.Clear();
    hooks.levelup_orders.Clear();
    hooks.levelup_suborder.Clear();
    hooks.try_disguise.Clear();
    hooks.enemy_growth.Clear();
    hooks.dp_decay.Clear();
    hooks.emit_dp_orders.Clear();
    tavrin::battle::logic::install_vitals_hooks(hooks);
    // Of the turn end's slots the upkeep and the player's turn end; the
    // slowed units' changes stay the harness's recorder.
    tavrin::battle::battle_hooks_t turn_end;
    // Installed into a separate table from which two slots are copied. Installing straight into
    // `hooks` would also put the library's other turn end slots in place of the recorders.
    tavrin::battle::logic::install_turn_end_hooks(turn_end);
    hooks.upkeep = turn_end.upkeep;
    hooks.player_turn_end = turn_end.player_turn_end;
    // Of the relocation library's slots only the DP departures; the others
    // stay the harness's recorders.
    tavrin::battle::battle_hooks_t relocation;
    // The same way round through a spare table: one slot is taken over and the rest is dropped
    // with it.
    tavrin::battle::logic::install_relocation_hooks(relocation);
    hooks.remove_valets_orders = relocation.remove_valets_orders;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // A text that is not empty says what is missing and is answered in place of the dump, before
    // any unit is made.
    if (const std::string missing = missing_scenario_skill({vs_mend, vs_hex, vs_devil}, "vital");
        !missing.empty()) {
        return missing;
    }

    std::ostringstream out;
    out << "scenario " << name << "\n";
    tavrin::battle::act::order_list_t orders;
    auto hero = vs_make(system, vs_hero, 2, 2, vs_unit::side_t::ally_player);
    // Below the first base of 50 in the hero's row, which leaves room for a change in either
    // direction.
    vs_unit::set_player_hp(*hero, 20.0);
    std::shared_ptr<tavrin::battle::act::action_t> act;
    if (name == "heal") {
        auto enemy = vs_make(system, vs_enemy, 3, 2, 0);
        // The skill's amount is 0.3 x 1 = 0.3, so a heal that keeps the fraction takes the raw HP
        // from 10 to 10.3; the units are printed with raw_hp to let it show.
        enemy->set_hp(10.0, false);
        out << "result " << vs_act(orders, act, hero, enemy, vs_mend) << "\n";
    } else if (name == "drain-kill") {
        // This pointer keeps the ghoul alive after its defeat, since the rewards below still read
        // it even if the system has let it go.
        auto ghoul = vs_make(system, vs_ghoul, 3, 2, 0);
        out << "result " << vs_act(orders, act, hero, ghoul, vs_feast) << "\n";
        // The act hands its fallen enemy to the kill rewards with the
        // defeat value it recorded (1), which pays no experience; the
        // rewards of a hit's outcome (2) are granted on the act here, so
        // that the experience and the level-up it brings are shown.
        if (act != nullptr) {
            vs_logic::grant_act_kill_rewards(system, *act, hero.get(), *ghoul, 2);
        }
    } else if (name == "curse-one") {
        auto enemy = vs_make(system, vs_enemy, 3, 2, 0);
        // Two items go into the bag while the skill curses one, so the dump shows which was chosen
        // and that the other was left alone.
        for (const std::int32_t id : {vs_sword, vs_shield}) {
            tavrin::data::item_t entry(tavrin::info::find_unitinf(id), 2);
            entry.owner = vs_hero;
            rig.game.bag_list.entries.push_back(entry);
        }
        // Seeded last before the act, so that the draws of the curse start from a known state. The
        // state after them is printed below as generator 20.
        tavrin::data::hit_sel0_stream(rig.game.dungeon_for_change())
            .store(tavrin::Xorshift::xorshift_t<32>(vs_hit_seed));
        out << "result " << vs_act(orders, act, enemy, hero, vs_hex) << "\n";
    } else {
        auto companion = vs_make(system, vs_companion, 2, 3, vs_unit::side_t::ally_valet);
        companion->set_hp(20.0, false);
        auto mimic = vs_make(system, vs_mimic, 11, 3, 0);
        rig.game.status_record.dp = vs_start_dp;
        // The turn end takes a player_unit_t, while vs_make answers the common base. The cast
        // holds because the hero was made by the player branch.
        auto* player = dynamic_cast<vs_unit::player_unit_t*>(hero.get());
        vs_unit::unit_t* const viewer = nullptr;
        // The player's turn end comes before the mimic's upkeep and both add to the same list, so
        // the printed orders keep that sequence.
        vs_logic::player_turn_end(*player, orders, viewer);
        // Printed between the two calls and again at the end of the dump: if the numbers differ,
        // the change came from the upkeep and not from the player's turn end.
        out << "player turn end: dp " << dump_double(rig.game.status_record.dp) << "\n";
        vs_logic::enemy_upkeep(*mimic, orders, viewer);
    }
    print_scenario_orders(out, orders);
    vs_print_units(out, system);
    if (name == "drain-kill") {
        // The player's progress is read from the game's level record, as the unit lines show the
        // level but not the experience or the best level.
        out << "player level " << rig.game.level_record.level << " best "
            << rig.game.level_record.best_level << " exp " << rig.game.level_record.experience
            << "\n";
    }
    if (name == "curse-one") {
        for (const tavrin::data::item_t& entry : rig.game.bag_list.entries) {
            // Hex is on for the item id alone; the owner is printed in decimal, as 10 for the
            // hero.
            out << "bag " << std::hex << "0x" << entry.id << std::dec << " owner " << entry.owner
                << " cursed " << (entry.is_cursed() ? 1 : 0) << "\n";
        }
        out << "stream hit_sel0 " << rig.game.dungeon_record.generator(20) << "\n";
    }
    if (name == "turn-end") {
        out << "dp " << dump_double(rig.game.status_record.dp) << "\n";
    }
    // Must stay below all the printing, which still reads the system and the game records through
    // the rig.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
