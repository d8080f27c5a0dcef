/*
 * Plays one act that either moves condition groups from one enemy to another or works on the items
 * in the hero's bag, then prints the orders and what is left. The scenarios share their setup up
 * to the making of the hero; after that each branch brings its own units or bag and, if it draws,
 * its own seeded stream. That stream must be the one printed at the end, or the dump would not
 * show the draws. The tables are joined by id, with items and units in the same one.
 */
#include "tools/battle_kit/scenarios/item_scenarios.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <tuple>
#include <utility>

#include "battle/presentation/emit/effect_dispatch.h"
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
#include "gamedata/state/dungeon_record.h"
#include "gamedata/state/dungeon_streams.h"
#include "gamedata/state/item_entry.h"
#include "gamedata/tables/tables.h"
#include "tlib/info_tables.h"
#include "tools/battle_kit/floor_kit.h"
#include "tools/battle_kit/scenarios/scenario_rig.h"
#include "tools/battle_kit/state/order_dump.h"
#include "tools/battle_kit/state/text_rows.h"
#include "tools/battle_kit/state/unit_rows.h"
#include "tools/battle_kit/system_harness.h"

namespace battle_kit {

namespace {

namespace ics_unit = tavrin::battle::unit;
namespace ics_logic = tavrin::battle::logic;

constexpr std::int32_t ics_hero = 10;
constexpr std::int32_t ics_thief = 510;
constexpr std::int32_t ics_knight = 511;
// Items: a herb, a scroll and a gem (kind 6, none known by default), and
// three sweets (byte 74 bit 1).
constexpr std::int32_t ics_herb = 0x02001A01;
constexpr std::int32_t ics_scroll = 0x02001A02;
constexpr std::int32_t ics_gem = 0x02001A03;
constexpr std::int32_t ics_toffee = 0x02001A11;
constexpr std::int32_t ics_fudge = 0x02001A12;
constexpr std::int32_t ics_gumdrop = 0x02001A13;
// The knight's groups: transferable and named, transferable and unnamed,
// not transferable.
constexpr std::int32_t ics_haste = 0x24001A01;
constexpr std::int32_t ics_ward = 0x24001A02;
constexpr std::int32_t ics_root = 0x24001A03;
// The rows: the oust, the appraisal of one item (rate 0.5), the sweets.
constexpr std::int32_t ics_oust = 0x22001A00;
constexpr std::int32_t ics_appraise = 0x22001A01;
constexpr std::int32_t ics_sweets = 0x22001A02;
// Used for both the appraisal and the sweets stream. It needs the unsigned type, being above
// 2147483647, and must stay nonzero for a xorshift generator to produce anything but zeros.
constexpr std::uint32_t ics_seed = 2463534242u;

// Builds a row from a zeroed record, with the id at 0, the kind at 28 and a float argument at 52.
// The float is the only argument a caller chooses: 0.5 for the appraisal, 0 for the other two
// rows.
tavrin::info::skillinf_t ics_row(std::int32_t id, std::int32_t kind, float f0) {
    tavrin::info::skillinf_t row{};
    row.set_i32_at(0, id);
    row.set_i32_at(8, 0x23FFFFFF);
    row.set_i32_at(28, kind);
    for (const std::size_t at : {32u, 36u, 40u}) {
        // All three integer arguments get the lowest 32-bit value, -2147483648 after the cast, and
        // not the 0 they would otherwise hold. Code that reads them can thus tell them from a
        // plain 0.
        row.set_i32_at(at, static_cast<std::int32_t>(0x80000000u));
    }
    row.set_f32_at(52, f0);
    return row;
}

// The id decides the side: ics_hero becomes the player and every other id an enemy. All units face
// 4, and no HP is set here, so they keep what the record and the factory give them. Making the
// units in another order can change the serials in the dump.
std::shared_ptr<ics_unit::unit_t> ics_make(tavrin::battle::system_t& system, std::int32_t id,
                                           std::int32_t x, std::int32_t y) {
    ics_unit::side_t side;
    if (id == ics_hero) {
        side.ally = ics_unit::side_t::ally_player;
        ics_unit::init_record_t init;
        ics_unit::make_init_record(init, &system, *system.serial_counter,
                                   tavrin::info::find_unitinf(id), {x, y}, 4, side,
                                   system.state().seeds, nullptr);
        auto made = tavrin::battle::make_player_unit(init);
        system.add_unit(made);
        // Cleared after the hero is added, so that an answer cached before he existed cannot be
        // used.
        system.player_cache.reset();
        return made;
    }
    // Reached for every id but the hero's, so an item id passed by mistake would be made into an
    // enemy.
    side.foe = 1;
    ics_unit::enemy_init_record_t init;
    ics_unit::make_init_record(init, &system, *system.serial_counter,
                               tavrin::info::find_unitinf(id), {x, y}, 4, side,
                               system.state().seeds, nullptr);
    auto made = tavrin::battle::make_enemy_unit(init);
    system.add_unit(made);
    return made;
}

// One act through the act execution, aimed at `target`; the use may be
// aimed at a bag entry.
std::int32_t ics_act(tavrin::battle::act::order_list_t& orders,
                     std::shared_ptr<tavrin::battle::act::action_t>& act,
                     const std::shared_ptr<ics_unit::unit_t>& user,
                     const std::shared_ptr<ics_unit::unit_t>& target, std::int32_t skill_id,
                     std::int32_t item_id = 0, std::int32_t bag_index = 0) {
    // Each act here has a target, so no_target is left at its default. The item id and bag index
    // are 0 except in the sweets scenario, the one use aimed at a bag entry.
    return run_scenario_act(orders, act,
                            {.user = user,
                             .target = target,
                             .skill_id = skill_id,
                             .item_id = item_id,
                             .bag_index = bag_index});
}

// Makes a bag entry from the item's row, which must be in the loaded unit table.
tavrin::data::item_t ics_item(std::int32_t id, std::uint32_t flags, std::int32_t stack) {
    tavrin::data::item_t entry(tavrin::info::find_unitinf(id), 0);
    // Both knowledge flags are cleared before the wanted one is put in, so the result does not
    // depend on what the constructor set. With `flags` 0 the entry carries neither flag; with
    // item_identified it carries that one alone. All other flags are kept.
    entry.flags =
        (entry.flags & ~(tavrin::data::item_unidentified | tavrin::data::item_identified)) | flags;
    entry.stack = stack;
    return entry;
}

void ics_print_units(std::ostringstream& out, tavrin::battle::system_t& system) {
    for (const auto& [id, u] : system.units) {
        out << scenario_unit_at(id, *u) << "\n";
        // The groups are printed for each unit, so in the oust scenario a moved group disappears
        // from one line and appears in the other.
        const ics_logic::group_list_t groups = ics_logic::group_list_of(*u);
        if (!groups.empty()) {
            out << "groups 0x" << std::hex << id;
            for (const std::int32_t group : groups) {
                out << " 0x" << group;
            }
            // Switches back to decimal, because std::hex would otherwise carry over to the next
            // unit's line.
            out << std::dec << "\n";
        }
    }
}

void ics_print_bag(std::ostringstream& out, const system_harness_t& rig) {
    // Entries are printed in bag order, so a changed position shows as well as a changed item. The
    // record figure is 0 for an entry that points to no table row.
    for (const tavrin::data::item_t& entry : rig.game.bag_list.entries) {
        out << "bag 0x" << std::hex << entry.id << std::dec << " record "
            << (entry.info != nullptr ? 1 : 0) << " flags 0x" << std::hex << entry.flags << std::dec
            << " stack " << entry.stack << "\n";
    }
}

}  // namespace

// The run treats sweets as the remaining case, so a new name needs its own branch there, and also
// a look at the stream choice near the end, which takes any name but sweets as hit_sel0.
std::vector<std::string> item_scenario_names() {
    return {"oust", "appraise-one", "sweets"};
}

bool is_item_scenario(const std::string& name) {
    const auto names = item_scenario_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<tavrin::info::unitinf_t> item_scenario_units() {
    // Items are rows of the unit table with kind 6, which is why ics_item can find them with
    // find_unitinf. The 0x02 in byte 74 is bit 1, the mark of the three sweets.
    return {unit_row({.id = ics_hero, .bases = {50, 5, 5, 5}}),
            // Byte 75 bit 0: every group's flag word counts for the icons.
            unit_row({.id = ics_thief, .bases = {30, 1, 1, 1}, .flags_75 = 0x01}),
            unit_row({.id = ics_knight, .bases = {30, 1, 1, 1}, .flags_75 = 0x01}),
            unit_row({.id = ics_herb, .kind = 6}), unit_row({.id = ics_scroll, .kind = 6}),
            unit_row({.id = ics_gem, .kind = 6}),
            unit_row({.id = ics_toffee, .kind = 6, .flags_74 = 0x02}),
            unit_row({.id = ics_fudge, .kind = 6, .flags_74 = 0x02}),
            unit_row({.id = ics_gumdrop, .kind = 6, .flags_74 = 0x02})};
}

std::vector<tavrin::info::skillinf_t> item_scenario_skills() {
    // Kind 23 is the oust, 36 the appraisal and 78 the sweets.
    return {ics_row(ics_oust, 23, 0.0f), ics_row(ics_appraise, 36, 0.5f),
            ics_row(ics_sweets, 78, 0.0f)};
}

std::vector<tavrin::info::passiveinf_t> item_scenario_passives() {
    // One row (kind 200, no meaning of its own) per group.
    std::vector<tavrin::info::passiveinf_t> rows;
    // Each passive row repeats the id of its condition row at offset 0, and that id is what joins
    // the two tables. A group added to one list belongs in the other as well.
    for (const std::int32_t group : {ics_haste, ics_ward, ics_root}) {
        tavrin::info::passiveinf_t p{};
        p.set_i32_at(0, group);
        p.set_i32_at(12, 200);
        rows.push_back(p);
    }
    return rows;
}

std::vector<tavrin::info::conditioninf_t> item_scenario_conditions() {
    // Byte 50 bit 6: transferable. Ward's byte 52 bit 6 (bit 22 of the
    // flag word) shows the first passive icon, so its move is seen in both
    // units' reports though it has no name.
    std::vector<tavrin::info::conditioninf_t> rows;
    // Each entry gives the group, its byte 50 and its byte 52. The flag word starts at byte 50, so
    // bit 6 of byte 52 is bit 2 * 8 + 6 = 22 of the word. Haste and ward have the transferable bit
    // 0x40, root does not.
    for (const auto& [group, flags, icons] :
         std::vector<std::tuple<std::int32_t, std::uint8_t, std::uint8_t>>{
             {ics_haste, 0x40, 0x00}, {ics_ward, 0x40, 0x40}, {ics_root, 0x00, 0x00}}) {
        tavrin::info::conditioninf_t c{};
        c.set_i32_at(0, group);
        c.set_u8_at(50, flags);
        c.set_u8_at(52, icons);
        rows.push_back(c);
    }
    return rows;
}

std::vector<std::uint8_t> item_scenario_texts() {
    // Haste is the one group with a name here. Ward and root are left out on purpose of the
    // scenario: a name for ward would remove the case of a transferable group without one.
    const texts_t groups = {{1,
                             {{ics_hero, "Hero"},
                              {ics_thief, "Thief"},
                              {ics_knight, "Knight"},
                              {ics_herb, "Herb"},
                              {ics_scroll, "Scroll"},
                              {ics_gem, "Gem"},
                              {ics_toffee, "Toffee"},
                              {ics_fudge, "Fudge"},
                              {ics_gumdrop, "Gumdrop"},
                              {ics_haste, "Haste"}}},
                            {2,
                             {{103, "<item> is appraised"},
                              {141, "<col> was taken from <unit>"},
                              {142, "<col> was ousted from <unit>"},
                              {152, "Nothing to appraise"},
                              {153, "The appraisal failed"},
                              {252, "It became <item>"},
                              {253, "<item> became <item2>"}}}};
    return text_table_bytes(groups);
}

std::string run_item_scenario(const std::string& name) {
    if (!is_item_scenario(name)) {
        return {};
    }
    scenario_rig_t rig;
    tavrin::battle::system_t* made = rig.make_on_two_rooms();
    if (made == nullptr) {
        return scenario_floor_failure;
    }
    tavrin::battle::system_t& system = *made;
    // All three rows are looked up before any unit is made, so a gap in the tables ends every
    // scenario with the same message.
    if (const std::string missing =
            missing_scenario_skill({ics_oust, ics_appraise, ics_sweets}, "item");
        !missing.empty()) {
        return missing;
    }
    // The claims load the dungeon record: loaded first, its generators
    // stay as seeded here.
    tavrin::data::dungeon_state_t& dungeon = rig.game.dungeon_for_change();
    dungeon.ensure_loaded();

    std::ostringstream out;
    out << "scenario " << name << "\n";
    tavrin::battle::act::order_list_t orders;
    // The hero is made first in every scenario, also in the oust, where he neither acts nor is the
    // target.
    auto hero = ics_make(system, ics_hero, 2, 2);
    std::shared_ptr<tavrin::battle::act::action_t> act;
    if (name == "oust") {
        auto thief = ics_make(system, ics_thief, 5, 2);
        auto knight = ics_make(system, ics_knight, 6, 2);
        for (const std::int32_t group : {ics_haste, ics_ward, ics_root}) {
            // The knight receives all three groups, so a single act meets each case: transferable
            // with a name, transferable without one, and not transferable.
            knight->add_passive_group(tavrin::info::find_conditioninf(group), 5.0);
        }
        // The thief is the user and the knight the target; they stand side by side at (5, 2) and
        // (6, 2).
        out << "result " << ics_act(orders, act, thief, knight, ics_oust) << "\n";
    } else if (name == "appraise-one") {
        // The herb is already identified, which leaves the scrolls and the gem to appraise. The
        // scroll is there twice, so the dump also shows what becomes of a second entry with the
        // same id when one is appraised.
        rig.game.bag_list.entries = {ics_item(ics_herb, tavrin::data::item_identified, 1),
                                     ics_item(ics_scroll, 0, 1), ics_item(ics_gem, 0, 1),
                                     ics_item(ics_scroll, 0, 1)};
        // Seeded after the dungeon record is loaded and right before the act, so the draws start
        // from a known state.
        tavrin::data::hit_sel0_stream(dungeon).store(tavrin::Xorshift::xorshift_t<32>(ics_seed));
        out << "result " << ics_act(orders, act, hero, hero, ics_appraise) << "\n";
    } else {
        // The scroll in front puts the herb the act is aimed at in position 1, counted from zero,
        // so the index differs from the default 0. The last entry is a second herb with other
        // flags and a stack of 1, which lets the dump show which of the two was used.
        rig.game.bag_list.entries = {ics_item(ics_scroll, 0, 1),
                                     ics_item(ics_herb, tavrin::data::item_identified, 2),
                                     ics_item(ics_herb, 0, 1)};
        tavrin::data::sweets_stream(dungeon).store(tavrin::Xorshift::xorshift_t<32>(ics_seed));
        // The hero is both user and target, and the item id and index name the same entry, the
        // herb with a stack of 2.
        out << "result " << ics_act(orders, act, hero, hero, ics_sweets, ics_herb, 1) << "\n";
    }
    print_scenario_orders(out, orders);
    ics_print_units(out, system);
    // The oust fills no bag and seeds no stream, so these lines would say nothing about it.
    if (name != "oust") {
        ics_print_bag(out, rig);
        // The generator number has to match the stream seeded in the branch above: 18 for the
        // sweets, 20 for hit_sel0.
        out << "stream " << (name == "sweets" ? "sweets " : "hit_sel0 ")
            << rig.game.dungeon_record.generator(name == "sweets" ? 18 : 20) << "\n";
        for (const std::int32_t id : {ics_herb, ics_scroll, ics_gem, ics_toffee}) {
            const tavrin::data::claim_state_t state = rig.game.dungeon_record.claim_state(id);
            // A state equal to a freshly made one counts as not claimed and prints nothing.
            if (state != tavrin::data::claim_state_t{}) {
                out << "claimed 0x" << std::hex << id << std::dec << "\n";
            }
        }
    }
    // Comes after all printing, because the lines above still read the battle's units and the
    // rig's records.
    rig.shared().reset();
    return out.str();
}

}  // namespace battle_kit
