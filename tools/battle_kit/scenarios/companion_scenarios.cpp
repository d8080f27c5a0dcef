/*
 * Plays one hero act that calls, replaces or lines up companions, and turns its orders and the
 * resulting state into text. The table functions and the run are tied together by the ids below: a
 * unit, skill or condition is looked up by the id its row was given. Each run installs the release
 * hooks, makes the battle, places the units, stores a fixed random stream and only then executes
 * the act. The companion records belong to the process and not to the battle, so a run has to
 * clear them itself.
 */
#include "tools/battle_kit/scenarios/companion_scenarios.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include "battle/presentation/act/act_action.h"
#include "battle/presentation/emit/effect_dispatch.h"
#include "battle/rules/logic/action/execute/execute_act.h"
#include "battle/rules/logic/action/relocate/battle_rules_logic_action_relocate_install.h"
#include "battle/rules/logic/action/use_context.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/unit/init_record.h"
#include "battle/rules/unit/kinds/logic_of.h"
#include "battle/rules/unit/kinds/player_resources.h"
#include "battle/rules/unit/kinds/player_unit.h"
#include "battle/rules/unit/kinds/valet_unit.h"
#include "battle/rules/unit/state/logic_state.h"
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/party/valets.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/saved_state.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace cs_unit = tavrin::battle::unit;
namespace cs_logic = tavrin::battle::logic;

constexpr std::int32_t cs_hero = 10;
// The companions: 600 and 601 called by name, 602 and the family 610/611
// (byte 74 bit 3) drawn by the random summon.
constexpr std::int32_t cs_pixie = 600;
constexpr std::int32_t cs_imp = 601;
constexpr std::int32_t cs_gnome = 602;
constexpr std::int32_t cs_wisp = 610;
constexpr std::int32_t cs_will = 611;
// The rows of kinds 12, 75, 71 and 55.
constexpr std::int32_t cs_summon = 0x22001500;
constexpr std::int32_t cs_s_summon = 0x22001501;
constexpr std::int32_t cs_r_summon = 0x22001502;
constexpr std::int32_t cs_repos = 0x22001503;
// The condition the replacing companion is given.
constexpr std::int32_t cs_cheer = 0x24000021;
// The formation's targets are the party's cells, all at once; its
// candidate cells every open cell but the hero's.
constexpr std::int32_t cs_party_cells = static_cast<std::int32_t>(0x220000F8u);
constexpr std::int32_t cs_all_open = static_cast<std::int32_t>(0x220000F0u);
constexpr std::int32_t cs_all_but_user = static_cast<std::int32_t>(0x220000F5u);
// A fixed seed makes the draws repeat from run to run. The value is above 2147483647, hence the
// unsigned type, and it must not become zero, because a xorshift generator started from zero
// yields nothing but zeros.
constexpr std::uint32_t cs_companion_seed = 2463534242u;

// Fills a zeroed row by byte offset: the id at 0, the kind at 28 and three arguments at 32, 36 and
// 40. For example, the r-summon row gets kind 71 and the number of companions, 2, at 32, while its
// other two arguments stay 0. Fields that only one scenario needs are set by the caller
// afterwards.
tavrin::info::skillinf_t cs_row(std::int32_t id, std::int32_t kind, std::int32_t at32,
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

// Makes either the hero or a companion, adds it to the battle and enters it in the party chain.
// Both branches draw on the battle's own serial counter and seeds, so the order of calls matters:
// swapping two calls can change the serials in the dump. The row for `id` must already be in the
// loaded unit table.
std::shared_ptr<cs_unit::unit_t> cs_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::int32_t dir,
                                         bool player) {
    cs_unit::side_t side;
    if (player) {
        side.ally = cs_unit::side_t::ally_player;
        cs_unit::init_record_t init;
        cs_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        // The cache is cleared after the hero has been added, so that no answer cached before he
        // existed is used later.
        system.player_cache.reset();
        // The value equals the first of the hero's bases in companion_scenario_units, so he starts
        // at that figure; keep the two in step.
        cs_unit::set_player_hp(*made, 50.0);
        return made;
    }
    side.ally = cs_unit::side_t::ally_valet;
    cs_unit::valet_init_record_t init;
    cs_unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                              {x, y}, dir, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_valet_unit(init);
    system.add_unit(made);
    system.register_in_party_chain(made);
    // As with the hero, 20 is the first base of every companion row.
    made->set_hp(20.0, false);
    return made;
}

// A companion record of the process at `level` (best level alike, no
// experience).
void cs_record(std::int32_t id, std::int32_t level) {
    // The reference keeps both writes below on the same process-wide entry; a copy would leave the
    // stored record without its level.
    tavrin::data::valet_record_t& record = tavrin::data::valets_for_change()[id];
    record = tavrin::data::make_valet_record(id);
    record.level = {level, level, 0};
}

// Prints the units first, then the dungeon record, then the process's companion records. It has to
// run before the resets at the end of the run, which would take away what it reads.
void cs_print(std::ostringstream& out, tavrin::battle::system_t& system, system_harness_t& rig) {
    for (const auto& [serial, u] : system.units) {
        out << scenario_unit_place(serial, *u);
        // A unit without a logic state simply gets no placed_turn entry.
        if (const cs_logic::log_t* state = cs_logic::log_of(*u)) {
            out << " placed_turn " << state->placed_turn;
        }
        out << "\n";
        const cs_logic::group_list_t groups = cs_logic::group_list_of(*u);
        if (!groups.empty()) {
            out << "conditions 0x" << std::hex << serial;
            for (const std::int32_t group : groups) {
                out << " 0x" << group;
            }
            // std::hex stays in force on the stream until it is undone; without this the numbers
            // of the following lines would come out in hexadecimal.
            out << std::dec << "\n";
        }
    }
    const tavrin::data::dungeon_state_t& dungeon = rig.game.dungeon_record;
    // Generator 17 is the companion stream. Each draw moves its state on, so an act that draws
    // once more or once less shows up here even if the same companions are chosen.
    out << "companion stream " << dungeon.generator(17) << "\n";
    out << "repositioned " << (dungeon.flag_c ? 1 : 0) << " called " << (dungeon.flag_d ? 1 : 0)
        << "\n";
    for (const auto& [id, place] : dungeon.pair_map) {
        out << "saved place " << id << " cell " << place.first << " facing " << place.second
            << "\n";
    }
    for (const auto& [id, record] : tavrin::data::valets()) {
        // The command is cast to int so that it prints as a number; a byte-sized type would be
        // written as a character.
        out << "companion record " << id << " level " << record.level.level << " best "
            << record.level.best_level << " exp " << record.level.experience << " command "
            << static_cast<int>(record.command) << "\n";
    }
}

}  // namespace

// The run compares these names literally and treats r-summon as the remaining case. A name added
// here without a branch of its own would therefore run as r-summon.
std::vector<std::string> companion_scenario_names() {
    return {"summon", "s-summon", "r-summon", "repos-valet"};
}

bool is_companion_scenario(const std::string& name) {
    // The list is kept in a local because every call returns a new vector, and begin and end must
    // come from the same one.
    const auto names = companion_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> companion_scenario_units() {
    // The value 0x08 in byte 74 is bit 3, which makes 610 and 611 one family for the random
    // summon. The hero's row names no kind and takes the default of unit_row.
    return {unit_row({.id = cs_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = cs_pixie, .kind = 1, .bases = {20, 1, 1, 1}}),
            // The summoned flag: the level hand-over applies to it.
            unit_row({.id = cs_imp, .kind = 1, .bases = {20, 1, 1, 1}, .flags_73 = 0x04}),
            unit_row({.id = cs_gnome, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = cs_wisp, .kind = 1, .bases = {20, 1, 1, 1}, .flags_74 = 0x08}),
            unit_row({.id = cs_will, .kind = 1, .bases = {20, 1, 1, 1}, .flags_74 = 0x08})};
}

std::vector<tavrin::info::skillinf_t> companion_scenario_skills() {
    // Kind 75 names 601, gives it the condition and takes the level from
    // the companion it replaces; kind 71 calls two, no condition; kind 55
    // forms a line on every open cell but the hero's.
    tavrin::info::skillinf_t repos = cs_row(cs_repos, 55, cs_all_but_user, 1, 0);
    // cs_row leaves the fields at 12 and 16 zero, so the party's cells as targets and the value
    // for every open cell are added here. The candidate cells already sit in the argument at 32.
    repos.set_i32_at(12, cs_party_cells);
    repos.set_i32_at(16, cs_all_open);
    // Byte 84 bit 4: the act's targets are the user's side.
    repos.set_u8_at(84, 0x10);
    return {cs_row(cs_summon, 12, 0, 0, 0), cs_row(cs_s_summon, 75, cs_imp, cs_cheer, 0),
            cs_row(cs_r_summon, 71, 2, 0, 0), repos};
}

std::vector<tavrin::info::conditioninf_t> companion_scenario_conditions() {
    tavrin::info::conditioninf_t c{};
    c.set_i32_at(0, cs_cheer);
    // Writes 3 into the twelve 16-bit fields at offsets 24 to 46; the bound 48 is excluded.
    for (std::size_t at = 24; at < 48; at += 2) {
        c.set_i16_at(at, 3);
    }
    return {c};
}

std::vector<tavrin::info::passiveinf_t> companion_scenario_passives() {
    // The condition's one row (kind 200), so that granting it holds it.
    tavrin::info::passiveinf_t row{};
    // The same id at offset 0 ties this row to the condition built above.
    row.set_i32_at(0, cs_cheer);
    row.set_i32_at(12, 200);
    return {row};
}

std::vector<std::uint8_t> companion_scenario_texts() {
    // Group 1 holds the names, keyed by unit id, and group 2 the message lines, keyed by number. A
    // companion added to the unit rows needs its name in group 1 too.
    const texts_t groups = {{1,
                             {{cs_hero, "Hero"},
                              {cs_pixie, "Pixie"},
                              {cs_imp, "Imp"},
                              {cs_gnome, "Gnome"},
                              {cs_wisp, "Wisp"},
                              {cs_will, "Will"}}},
                            {2,
                             {{93, "<unit> joins"},
                              {238, "<unit> leaves"},
                              {241, "<unit> cannot come"},
                              {243, "<unit> takes over from <col>"},
                              {248, "<unit> answers <col>"}}}};
    return text_table_bytes(groups);
}

std::string run_companion_scenario(const std::string& name) {
    if (!is_companion_scenario(name)) {
        return {};
    }
    // Cleared before anything is built, so that records left by an earlier run in the same process
    // can neither join the random draw nor appear in the dump.
    tavrin::data::saved_state().dvalet.reset();
    scenario_rig_t rig;
    // The departures' release orders are the program's.
    tavrin::battle::battle_hooks_t& hooks = rig.root.hooks;
    // (The companion command stays the harness's recorder.)
    tavrin::battle::battle_hooks_t relocation;
    // The install goes into a separate object and just the five entries below are copied over.
    // Installing straight into the rig's hooks could also replace recorders that the harness has
    // set.
    cs_logic::install_relocation_hooks(relocation);
    hooks.emit_relocation = relocation.emit_relocation;
    hooks.emit_del_unit_actors = relocation.emit_del_unit_actors;
    hooks.valet_release = relocation.valet_release;
    hooks.enemy_release = relocation.enemy_release;
    hooks.remove_valets_orders = relocation.remove_valets_orders;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // All four rows are looked up whichever scenario runs, so an incomplete table folder is
    // reported at once and not only by the scenario that needs the row.
    if (const std::string missing =
            missing_scenario_skill({cs_summon, cs_s_summon, cs_r_summon, cs_repos}, "companion");
        !missing.empty()) {
        return missing;
    }

    std::int32_t skill_id = cs_summon;
    std::int32_t value = 0;
    std::shared_ptr<cs_unit::unit_t> hero;
    if (name == "repos-valet") {
        hero = cs_make(system, cs_hero, 2, 2, 2, true);
        cs_make(system, cs_pixie, 1, 1, 4, false);
        cs_make(system, cs_imp, 1, 3, 4, false);
        system.state().turn_pc = 7;
        skill_id = cs_repos;
    } else {
        hero = cs_make(system, cs_hero, 2, 2, 4, true);
        cs_make(system, cs_pixie, 2, 3, 4, false);
        if (name == "summon") {
            // The summon row carries no companion id, its three arguments being 0, so the use
            // itself has to name 601. In s-summon the id stands in the row and `value` stays 0.
            value = cs_imp;
        } else if (name == "s-summon") {
            // The level the replacing companion takes over.
            rig.game.valet_records[cs_pixie] = tavrin::data::make_valet_record(cs_pixie);
            // Level 5, best level 6 and experience 40 all differ, so that a mix-up between them in
            // the hand-over would be visible. This record goes into the kit's game, not into the
            // process-wide records that cs_record fills.
            rig.game.valet_records[cs_pixie].level = {5, 6, 40};
            skill_id = cs_s_summon;
        } else {
            // These records are the pool of the random summon. The pixie gets one as well although
            // she already stands on the floor, so the pool also holds a companion who is present.
            for (const std::int32_t id : {cs_pixie, cs_imp, cs_gnome, cs_wisp, cs_will}) {
                cs_record(id, 1);
            }
            skill_id = cs_r_summon;
        }
    }
    // Stored last, right before the act, so that nothing done while setting up can shift the act's
    // draws.
    tavrin::data::companion_stream(rig.game.dungeon_for_change())
        .store(tavrin::Xorshift::xorshift_t<32>(cs_companion_seed));

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    // The three summons run without a target, whereas the formation takes its targets from its row
    // and so passes 0 for no_target.
    const std::int32_t result = run_scenario_act(orders, act,
                                                 {.user = hero,
                                                  .skill_id = skill_id,
                                                  .value = value,
                                                  .no_target = name == "repos-valet" ? 0 : 1});

    std::ostringstream out;
    print_scenario_outcome(out, name, result, orders);
    // `act` is filled in by the run and may still be null afterwards, in which case the focus line
    // is left out. The unequal brackets mark x1 and y1 as lying just outside the area.
    if (act != nullptr) {
        out << "focus [" << act->act_rect.x0 << "," << act->act_rect.y0 << "," << act->act_rect.x1
            << "," << act->act_rect.y1 << ")\n";
    }
    cs_print(out, system, rig);
    // Both resets wait until the text is written, since cs_print still needs the battle's units
    // and the companion records.
    rig.shared().reset();
    tavrin::data::saved_state().dvalet.reset();
    return out.str();
}

}  // namespace battle_kit
