/*
 * Runs one warp, steal or capture act on a small hand-built battle and answers a text dump of the
 * result; it also builds the table rows and texts that battle needs. The table functions and the
 * run share the id constants, so a row and the unit, item or skill looked up by its id stay in
 * step. A run makes the two-room floor, places the units, seeds three random streams, executes the
 * act and prints the orders, then the end state. Seeding comes directly before the act, so the
 * set-up cannot shift the act's draws.
 */
#include "tools/battle_kit/scenarios/taking_scenarios.h"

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
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/system.h"
#include "field/floor/floor.h"
#include "field/floor/implement.h"
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/state/item_list.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace tk_unit = tavrin::battle::unit;
namespace tk_logic = tavrin::battle::logic;

constexpr std::int32_t tk_hero = 10;
constexpr std::int32_t tk_pixie = 600;
constexpr std::int32_t tk_imp = 601;
constexpr std::int32_t tk_wolf = 500;
constexpr std::int32_t tk_wolfling = 503;
constexpr std::int32_t tk_teleporter = 0x01000004;
constexpr std::int32_t tk_potion = 0x02000001;
// The rows of kinds 7 (p1 2: toward a teleporter), 37 and 11.
constexpr std::int32_t tk_warp = 0x22002000;
constexpr std::int32_t tk_steal = 0x22002001;
constexpr std::int32_t tk_capture = 0x22002002;
constexpr std::int32_t tk_potion_type = 0x21000020;

// The two value parameters are named for the byte offset they fill. The row starts zeroed, so a
// field not set here reads as 0: tk_row(tk_warp, 7, 0, 2) gives kind 7 at byte 28, 0 at byte 32
// and 2 at byte 36.
tavrin::info::skillinf_t tk_row(std::int32_t id, std::int32_t kind, std::int32_t at32,
                                std::int32_t at36) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    row.set_i32_at(32, at32);
    row.set_i32_at(36, at36);
    return row;
}

// Makes the kind of unit that `ally` selects and adds it to the system; a value that is neither
// ally_player nor ally_valet, such as the 0 passed for the wolf, gives an enemy. The record is
// found by id, so the unit rows must be loaded before. The serial counter and the seeds are the
// system's own, so another order of these calls can change the serials in the dump.
std::shared_ptr<tk_unit::unit_t> tk_make(tavrin::battle::system_t& system, std::int32_t id,
                                         std::int32_t x, std::int32_t y, std::int32_t dir,
                                         std::uint8_t ally) {
    tk_unit::side_t side;
    const tavrin::info::unitinf_t* record = tavrin::info::find_unitinf(id);
    if (ally == tk_unit::side_t::ally_player) {
        side.ally = ally;
        tk_unit::init_record_t init;
        tk_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        system.register_in_party_chain(made);
        // Dropped once the new unit is in the system, so that a player cached earlier is not
        // answered in its place.
        system.player_cache.reset();
        // The same 50 as the first base in the hero's row. The player's HP is set through this
        // function, while the other two kinds use set_hp.
        tk_unit::set_player_hp(*made, 50.0);
        return made;
    }
    if (ally == tk_unit::side_t::ally_valet) {
        side.ally = ally;
        tk_unit::valet_init_record_t init;
        tk_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                                  system.state().seeds, nullptr);
        auto made = tavrin::battle::make_valet_unit(init);
        system.add_unit(made);
        // A companion joins the party chain as the player does, in the order of making: in
        // party-warp the hero, then 600, then 601. An enemy is not registered.
        system.register_in_party_chain(made);
        made->set_hp(20.0, false);
        return made;
    }
    side.foe = 1;
    tk_unit::enemy_init_record_t init;
    tk_unit::make_init_record(init, &system, *system.serial_counter, record, {x, y}, dir, side,
                              system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    made->set_hp(20.0, false);
    return made;
}

// Prints the end state without changing the battle. The lines are the same set for all three
// scenarios, so an act that touches something outside its own purpose, say a capture that moves
// the loot stream, shows up in the dump as well.
void tk_print(std::ostringstream& out, tavrin::battle::system_t& system, system_harness_t& rig) {
    for (const auto& [serial, u] : system.units) {
        out << scenario_unit_place(serial, *u) << "\n";
        if (const auto* enemy = dynamic_cast<const tk_unit::enemy_unit_t*>(u.get())) {
            // A named copy: clang 14 refuses a structured binding in a capture.
            const auto carrier = serial;
            enemy->any_carried_item([&out, carrier](const tavrin::data::item_t& item) {
                // std::hex stays set on the stream until it is changed, so std::dec has to come
                // back before the count. Ids print without leading zeros: the potion reads "item
                // 0x2000001".
                out << "carried 0x" << std::hex << carrier << " item 0x" << item.id << std::dec
                    << " count " << item.count() << "\n";
                // False for each item: the callback is there to print, not to pick one.
                return false;
            });
        }
    }
    const tavrin::data::dungeon_state_t& dungeon = rig.game.dungeon_record;
    // The numbers are the dungeon's generator indices: 23, 22 and 19 are read here for the streams
    // that the run seeds through warp_stream, loot_stream and capture_stream.
    out << "warp stream " << dungeon.generator(23) << "\n";
    out << "loot stream " << dungeon.generator(22) << "\n";
    out << "capture stream " << dungeon.generator(19) << "\n";
    for (const tavrin::data::item_t& item : rig.game.bag_list.entries) {
        out << "bag item 0x" << std::hex << item.id << std::dec << " count " << item.count()
            << "\n";
    }
    for (const auto& [id, count] : rig.game.capture_attempts) {
        out << "capture attempts " << id << " " << count << "\n";
    }
    out << "capture count " << system.capture_count << "\n";
    for (const auto& entry : rig.game.dungeon2_record.capture_list) {
        out << "captured " << entry.unit_id << " cell " << entry.cell << "\n";
    }
    for (const auto& [id, record] : rig.game.valet_records) {
        out << "companion record " << id << " level " << record.level.level << " best "
            << record.level.best_level << " exp " << record.level.experience << "\n";
    }
}

}  // namespace

// The run tells the first two names apart by comparing strings and treats what remains as
// "capture". A name added here therefore needs its own branch there, or it would run the capture
// set-up.
std::vector<std::string> taking_scenario_names() {
    return {"party-warp", "bag-steal", "capture"};
}

bool is_taking_scenario(const std::string& name) {
    const auto names = taking_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> taking_scenario_units() {
    // Kept apart from the list below because its item type still has to be written at byte 8 of
    // the finished row.
    tavrin::info::unitinf_t potion = unit_row({.id = tk_potion, .kind = 6});
    potion.set_i32_at(8, tk_potion_type);
    return {unit_row({.id = tk_hero, .bases = {50, 5, 5, 5}}),
            unit_row({.id = tk_wolf, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = tk_wolfling, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = tk_pixie, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = tk_imp, .kind = 1, .bases = {20, 1, 1, 1}}),
            unit_row({.id = tk_teleporter, .kind = 4}),
            potion};
}

std::vector<tavrin::info::skillinf_t> taking_scenario_skills() {
    return {tk_row(tk_warp, 7, 0, 2), tk_row(tk_steal, 37, 0, 0), tk_row(tk_capture, 11, 0, 0)};
}

std::vector<tavrin::info::captureinf_t> taking_scenario_captures() {
    // The wolf becomes 503; one attempt reaches the threshold.
    tavrin::info::captureinf_t row{};
    // The first two fields tie the capture to the unit rows: 500 is what is captured and 503 what
    // it becomes, so both ids need a row in taking_scenario_units.
    row.set_i32_at(0, tk_wolf);
    row.set_i32_at(4, tk_wolfling);
    row.set_i32_at(8, 1);
    row.set_f32_at(28, 0.5f);
    return {row};
}

std::vector<std::uint8_t> taking_scenario_texts() {
    // Group 1 maps ids of the unit rows to names, group 2 maps message keys to templates whose
    // marks, such as <unit>, stand for a name.
    const texts_t groups = {{1,
                             {{tk_hero, "Hero"},
                              {tk_wolf, "Wolf"},
                              {tk_wolfling, "Wolfling"},
                              {tk_pixie, "Pixie"},
                              {tk_imp, "Imp"},
                              {tk_potion, "Potion"}}},
                            {2,
                             {{92, "<item> was stolen"},
                              {137, "<unit> warps"},
                              {179, "<unit> keeps it"},
                              {183, "<unit> joins the party"}}}};
    return text_table_bytes(groups);
}

std::string run_taking_scenario(const std::string& name) {
    // An unknown name ends here, before a rig is made, so it has no effect on the battle state.
    if (!is_taking_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // Asks for all three skill rows whichever scenario runs; a text that is not empty is the
    // message to answer in place of a dump.
    if (const std::string missing = missing_scenario_skill({tk_warp, tk_steal, tk_capture}, "item");
        !missing.empty()) {
        return missing;
    }

    auto hero = tk_make(system, tk_hero, 2, 2, 4, tk_unit::side_t::ally_player);
    // Both start as the hero and a branch replaces at most one of them. In party-warp the hero
    // acts on itself, in bag-steal the wolf acts on the hero, and in capture the hero acts on the
    // wolf.
    std::shared_ptr<tk_unit::unit_t> user = hero;
    std::shared_ptr<tk_unit::unit_t> target = hero;
    std::int32_t skill_id = tk_warp;
    if (name == "party-warp") {
        tk_make(system, tk_pixie, 2, 3, 4, tk_unit::side_t::ally_valet);
        tk_make(system, tk_imp, 1, 2, 4, tk_unit::side_t::ally_valet);
        // The teleporter is a floor object, not a unit: its record is filled by hand, takes a
        // serial from the system and goes into `lowers`.
        tk_unit::trap_init_record_t init;
        init.system = &system;
        init.serial = system.take_serial();
        init.record = tavrin::info::find_unitinf(tk_teleporter);
        init.x = 11;
        init.y = 2;
        system.lowers->add(tavrin::battle::make_ltrap(init));
    } else if (name == "bag-steal") {
        // The thief faces the hero.
        user = tk_make(system, tk_wolf, 3, 2, 6, 0);
        tavrin::data::item_t potion;
        potion.id = tk_potion;
        potion.info = tavrin::info::find_unitinf(tk_potion);
        potion.flags = tavrin::data::item_identified;
        // Five in the stack, so that taking one leaves an entry whose count can be seen in the bag
        // lines.
        potion.stack = 5;
        rig.game.bag_list.limit = 20;
        rig.game.bag_list.entries = {potion};
        skill_id = tk_steal;
    } else {
        target = tk_make(system, tk_wolf, 3, 2, 6, 0);
        skill_id = tk_capture;
    }

    // The three streams the scenarios may draw on start from one seed.
    tavrin::data::dungeon_state_t& dungeon = rig.game.dungeon_for_change();
    // The loop works on copies of the stream objects; store is what puts the seeded generator in
    // place. A scenario that draws from one stream leaves the other two at the seeded state.
    for (auto stream : {tavrin::data::warp_stream(dungeon), tavrin::data::loot_stream(dungeon),
                        tavrin::data::capture_stream(dungeon)}) {
        stream.store(tavrin::Xorshift::xorshift_t<32>(taking_scenario_seed));
    }

    tavrin::battle::act::order_list_t orders;
    std::shared_ptr<tavrin::battle::act::action_t> act;
    const std::int32_t result =
        run_scenario_act(orders, act, {.user = user, .target = target, .skill_id = skill_id});

    std::ostringstream out;
    print_scenario_outcome(out, name, result, orders);
    tk_print(out, system, rig);
    // Everything that reads `system` or the game is printed above this reset; keep new output
    // there too.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
