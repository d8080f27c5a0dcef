/*
 * Runs one of two acts in which an enemy makes the hero lose items, and prints where the items
 * ended up. The table functions supply the fixture rows, while the run looks its records up by id
 * in the loaded tables. It seeds two random streams, places hero and enemy, fills the game's bag
 * and runs the act with the enemy as user. The dump then follows the items through the orders, the
 * scatter record, the bag, the floor and the final stream states. Seeding and bag filling must
 * come before the act, and the printing after it.
 */
#include "tools/battle_kit/scenarios/loss_scenarios.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <utility>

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
#include "battle/state/data/hooks.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace ls_unit = tavrin::battle::unit;
namespace ls_logic = tavrin::battle::logic;

// Also serves as the owner value of the blade in the bag, not just as the id of the unit.
constexpr std::int32_t ls_hero = 10;
constexpr std::int32_t ls_enemy = 500;
constexpr std::int32_t ls_scroll = 0x02000031;
constexpr std::int32_t ls_herb = 0x02000034;
constexpr std::int32_t ls_pot = 0x02000033;
constexpr std::int32_t ls_blade = 0x03000035;
// The burn (kind 18: self_only 0, burn 1.0, two 1.0, three 0) and the
// scatter (kind 32: counts 0 and 0, not quiet).
constexpr std::int32_t ls_burn = 0x22001D00;
constexpr std::int32_t ls_drop = 0x22001D01;
// The seeds of the critical stream (G2) and the count stream (G25).
constexpr std::uint32_t ls_critical_seed = 2463534242u;
constexpr std::uint32_t ls_count_seed = 88675123u;

// Integers go to offsets 32, 36 and 40 and floats to 52, 56 and 60, and their meaning depends on
// the kind. For the burn row f0 = 1.0 is the burn chance, f1 = 1.0 the chance of a second and f2 =
// 0 that of a third.
tavrin::info::skillinf_t ls_row(std::int32_t id, std::int32_t kind, std::int32_t p0,
                                std::int32_t p1, std::int32_t p2, float f0, float f1, float f2) {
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

// Makes a player or an enemy and adds it to the system. HP is left to the caller, and both kinds
// get direction 4.
std::shared_ptr<ls_unit::unit_t> ls_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, bool player) {
    ls_unit::side_t side;
    if (player) {
        side.ally = ls_unit::side_t::ally_player;
        ls_unit::init_record_t init;
        ls_unit::make_init_record(init, &system, *system.serial_counter,
                                  tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        // The cache may still reflect the time before this player was added, so it is cleared
        // right after.
        system.player_cache.reset();
        return made;
    }
    side.foe = 1;
    ls_unit::enemy_init_record_t init;
    ls_unit::make_init_record(init, &system, *system.serial_counter, tavrin::info::find_unitinf(id),
                              {x, y}, 4, side, system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

// Builds a bag entry from a record of the unit table, which holds items as well. A unique entry
// takes the owner and ignores count; any other takes count as its stack and ignores owner. So
// ls_item(ls_scroll, 3, 0) is a stack of three.
tavrin::data::item_t ls_item(std::int32_t id, std::int32_t count, std::int32_t owner) {
    tavrin::data::item_t entry(tavrin::info::find_unitinf(id), 2);
    if (entry.is_unique()) {
        entry.owner = owner;
    } else {
        entry.stack = count;
    }
    return entry;
}

}  // namespace

std::vector<std::string> loss_scenario_names() {
    return {"burn", "drop"};
}

// Tests against the list above. The run treats an accepted name other than "burn" as "drop", so a
// third name needs its own branch there.
bool is_loss_scenario(const std::string& name) {
    const auto names = loss_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> loss_scenario_units() {
    // Units and items share this table. Scroll and herb are both kind 6 and differ, apart from the
    // id, in the appearance word alone, which is what sets the burnable scroll apart; the pot has
    // its own appearance for being fragile.
    return {unit_row({.id = ls_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = ls_enemy, .bases = {30, 1, 1, 1}}),
            unit_row({.id = ls_scroll, .appearance = 0x21000062, .kind = 6}),
            unit_row({.id = ls_pot, .appearance = 0x21000061, .kind = 10}),
            unit_row({.id = ls_herb, .kind = 6}),
            unit_row({.id = ls_blade, .kind = 7})};
}

std::vector<tavrin::info::skillinf_t> loss_scenario_skills() {
    // With chances of 1.0, 1.0 and 0 the burn happens exactly twice. The scatter row is all zeros
    // after its kind, which stands for no count limit and no break chance.
    return {ls_row(ls_burn, 18, 0, 0, 0, 1.0f, 1.0f, 0.0f),
            ls_row(ls_drop, 32, 0, 0, 0, 0.0f, 0.0f, 0.0f)};
}

std::vector<std::uint8_t> loss_scenario_texts() {
    // Group 1 maps the ids of units and items to names, group 2 message numbers to templates. An
    // item added to a bag needs a row in the unit table and should get a name here.
    const texts_t groups = {{1,
                             {{ls_hero, "Hero"},
                              {ls_enemy, "Slime"},
                              {ls_scroll, "Scroll"},
                              {ls_pot, "Pot"},
                              {ls_herb, "Herb"},
                              {ls_blade, "Blade"}}},
                            {2,
                             {{91, "<unit> lost <num> of <item> to the flames"},
                              {109, "The bag spills over the floor"},
                              {250, "<item> broke"},
                              {251, "<num> of <item> broke"}}}};
    return text_table_bytes(groups);
}

std::string run_loss_scenario(const std::string& name) {
    if (!is_loss_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // Both skills are checked whichever scenario runs, so a half-written skill table is reported
    // by either name.
    if (const std::string missing = missing_scenario_skill({ls_burn, ls_drop}, "loss");
        !missing.empty()) {
        return missing;
    }
    // Fixed seeds make the draws of these two streams repeatable, so the dump can be compared
    // between runs. They must be stored before the act draws from them.
    tavrin::data::dungeon_state_t& dungeon = rig.game.dungeon_for_change();
    tavrin::data::critical_stream(dungeon).store(
        tavrin::Xorshift::xorshift_t<32>(ls_critical_seed));
    tavrin::data::count_roll_stream(dungeon).store(tavrin::Xorshift::xorshift_t<32>(ls_count_seed));

    std::ostringstream out;
    out << "scenario " << name << "\n";
    auto hero = ls_make(system, ls_hero, 2, 2, true);
    // Below the hero's first base value of 50, so the hero starts the act wounded.
    ls_unit::set_player_hp(*hero, 20.0);
    auto enemy = ls_make(system, ls_enemy, 3, 2, false);
    // A reference into the game's own bag: the assignments below change what the act will find,
    // not a local copy.
    auto& bag = rig.game.bag_list.entries;
    std::int32_t skill = ls_burn;
    if (name == "burn") {
        bag = {ls_item(ls_scroll, 3, 0), ls_item(ls_herb, 1, 0)};
    } else {
        // One entry for each case: a plain herb, a fragile pot and a blade that the hero owns. The
        // last argument matters for the blade, as the owner is kept for unique entries.
        bag = {ls_item(ls_herb, 1, 0), ls_item(ls_pot, 1, 0), ls_item(ls_blade, 1, ls_hero)};
        skill = ls_drop;
    }
    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    // The act runs inside this statement and fills orders and act, so nothing that reads them may
    // move above it.
    out << "result "
        << run_scenario_act(orders, act, {.user = enemy, .target = hero, .skill_id = skill})
        << "\n";
    print_scenario_orders(out, orders);
    // The act can be left null, and then no scatter lines are printed. The test does not look at
    // the name, so a burn is dumped the same way.
    if (act != nullptr) {
        for (const std::string& line : dump_scatter(*act)) {
            out << line << "\n";
        }
    }
    // Reads the bag again after the act, so these are the entries that remain. std::hex stays in
    // force until std::dec, which is why the switch back comes before the count. Ids print without
    // leading zeros: the herb shows as 0x2000034.
    for (const tavrin::data::item_t& entry : rig.game.bag_list.entries) {
        out << "bag 0x" << std::hex << entry.id << std::dec << " count " << entry.count()
            << " owner " << entry.owner << "\n";
    }
    // The list can hold objects other than items; the cast gives null for those and they are
    // skipped.
    for (const auto& listed : system.lowers->entries()) {
        const auto* item = dynamic_cast<const ls_unit::litem_t*>(listed.object.get());
        if (item != nullptr) {
            out << "floor item 0x" << std::hex << item->serial << " 0x" << item->item.id << std::dec
                << " at " << item->x << "," << item->y << " count " << item->item.count() << "\n";
        }
    }
    // Generators 2 and 25 are the two streams seeded above. Their end states change with the
    // number of draws, so an extra or lost roll shows up here even if the items come out the same.
    out << "stream critical " << rig.game.dungeon_record.generator(2) << " count "
        << rig.game.dungeon_record.generator(25) << "\n";
    // Placed after the last read of the system and the game state.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
