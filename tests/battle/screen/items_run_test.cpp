// Items on the first battle's floor, run as a scripted battle:
// tests/battle/scripts/items.lua on the tables of tests/battle/scripts/items
// (written here, BATTLE_WRITE_FIXTURES=1 rewrites them). The floor gets its
// initial items, its initial trap and a reward drop east of the player; the
// player then steps on the dropped item. gametool battle run prints the same
// reports from the committed files (items.golden, items_skip.golden).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/empty_field.h"
#include "battle/kit/script_table_run.h"
#include "battle/kit/script_tables.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/state/data/seed_block.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/drop_records.h"
#include "support/committed_fixture.h"
#include "support/file_tree.h"
#include "tlib/fld_writer.h"
#include "tlib/info_tables.h"
#include "tlib/unit_record.h"
#include "tools/battle_kit/scripted_battle.h"
#include "tools/battle_kit/state/unit_rows.h"

namespace items_run {

// The objects: a herb (kind 6, a stack of 3), a seed (kind 6, a stack of
// 1), bread (kind 6, a stack of 2, the floor's fixed item), a ring (kind 9,
// the reward) and a snare (kind 3, a trap of sub-kind 0).
constexpr std::int32_t herb = 0x03000001;
constexpr std::int32_t seed = 0x03000002;
constexpr std::int32_t bread = 0x03000003;
constexpr std::int32_t ring = 0x04000009;
constexpr std::int32_t snare = 0x01000001;

// Integer variables 0 to 12 as the battle is made: the first battle's.
const std::vector<std::int32_t> items_values = {0, 0, 0, 0, 0, 0, 0x00020001, 3001, 1, 2, 3, 4, 0};

// A drop record of `id`: listed (step 1) at the levels [from, to] of its
// step window, at `percent` per cent over the rate window 1..99, taking part
// in modes 0 and 2.
tavrin::info::droppedinf_t items_drop_row(std::int32_t id, std::int16_t percent, std::int16_t from,
                                          std::int16_t to) {
    tavrin::info::droppedinf_t r{};
    r.set_i32_at(0, id);
    r.set_i16_at(4, from);
    r.set_i16_at(6, to);
    r.set_i32_at(8, 1);
    r.set_i16_at(16, 1);
    r.set_i16_at(18, 99);
    r.set_i16_at(20, percent);
    r.set_i16_at(22, percent);
    r.set_u8_at(32, tavrin::info::droppedinf_t::modes_0_and_2);
    return r;
}

tavrin::info::unitinf_t items_unit_row(std::int32_t id, std::int32_t kind, std::int32_t stack) {
    tavrin::info::unitinf_t r = battle_kit::unit_row({.id = id, .kind = kind});
    r.set_i32_at(28, stack);
    return r;
}

std::vector<battle_kit::script_table_t> items_tables() {
    // Floor 3001 as the first battle's, with item counts: the total 3
    // (pair 0 at bytes 44, 45), category 6 from 1 to 2 (pair 6 at bytes
    // 56, 57), every other category 0; one initial trap (bytes 70, 71).
    tavrin::info::floorinf_t races = battle_kit::floor_row({.serial = -2147483647 - 1});
    races.set_weight(0, 500.0f);
    tavrin::info::floorinf_t floor = battle_kit::floor_row(
        {.serial = 3001, .stage = 0x25100009, .kind = 2, .level = 11, .field = "cave"});
    floor.set_weight(0, 1.0f);
    floor.set_u8_at(44, 3);
    floor.set_u8_at(45, 3);
    floor.set_u8_at(56, 1);
    floor.set_u8_at(57, 2);
    floor.set_u8_at(70, 1);
    floor.set_u8_at(71, 1);
    const std::vector<tavrin::info::floorinf_t> floors = {races, floor};
    const std::vector<tavrin::info::unitinf_t> units = {
        battle_kit::unit_row({.id = 10, .bases = {30.0f, 5.0f, 5.0f, 5.0f}}),
        items_unit_row(herb, 6, 3),
        items_unit_row(seed, 6, 1),
        items_unit_row(bread, 6, 2),
        items_unit_row(ring, 9, 0),
        items_unit_row(snare, 3, 0)};
    // The rank table of difficulty 0: bread listed at every level (the
    // floor's fixed item), never weighted (0 %). The dungeon table: herb at
    // 100 %, seed at 50 %, the ring at 100 % and the snare at 100 %, listed
    // at no level (only weighted).
    const std::vector<tavrin::info::droppedinf_t> rank = {items_drop_row(bread, 0, 1, 99)};
    const std::vector<tavrin::info::droppedinf_t> dungeon = {
        items_drop_row(herb, 100, 200, 200), items_drop_row(seed, 50, 200, 200),
        items_drop_row(ring, 100, 200, 200), items_drop_row(snare, 100, 200, 200)};
    const auto table = [](const auto& rows) {
        return tavrin::fld::write_table_file(tavrin::fld::file_version_t::fld1, std::span(rows));
    };
    // The battle texts: the names (group 1 by id), the lines of the rules'
    // pick-up under a moved player (group 2, keys 9 and 114), the
    // stepped-on line of items (group 114) and the picked-up line of the
    // screen's flow (group 9).
    const battle_kit::texts_t texts = {
        {1, {{herb, "Herb"}, {seed, "Seed"}, {bread, "Bread"}, {ring, "Ring"}, {snare, "Snare"}}},
        {2, {{9, "<item> goes along"}, {114, "<item> is left lying"}}},
        {9, {{0, "<item> goes into the bag"}}},
        {114, {{0, "Something lies here: <item>"}}},
    };
    return {{"btFloorOrbelle", table(floors)},
            {"btField", battle_kit::committed_script_table("first", "btField")},
            {"btRange", battle_kit::committed_script_table("first", "btRange")},
            {"btMaster", battle_kit::committed_script_table("first", "btMaster")},
            {"btSkill", battle_kit::committed_script_table("first", "btSkill")},
            {"btUnit", table(units)},
            {"btDroppednormal", table(rank)},
            {"btDropped", table(dungeon)},
            {"btText", battle_kit::text_table_bytes(texts)}};
}

// ---- The draws, worked out apart from the rules' code: the 64-bit
// xorshift (x ^= x << 13, x ^= x >> 7, x ^= x << 17; the output the low 32
// bits), its uniform integer below n by rejection (a draw r is kept when
// r / n < 0xFFFFFFFF / n or 0xFFFFFFFF mod n = n - 1; r mod n) and its
// uniform real (o1 + o2 x 2^32) / 2^64.
struct hand_xorshift_t {
    std::uint64_t x;
    std::uint32_t next() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<std::uint32_t>(x);
    }
    std::uint32_t below(std::uint32_t n) {
        if (n <= 1) {
            return 0;
        }
        for (;;) {
            const std::uint32_t r = next();
            if (r / n < 0xFFFFFFFFu / n || 0xFFFFFFFFu % n == n - 1) {
                return r % n;
            }
        }
    }
    double real() {
        const double o1 = next();
        const double o2 = next();
        return (o1 + o2 * 4294967296.0) / 18446744073709551616.0;
    }
};

hand_xorshift_t hand_generator(tavrin::battle::generator_recipe_t recipe) {
    return {
        tavrin::battle::derive_generator(tavrin::battle::derive_seed_block(items_values), recipe)
            .state()};
}

// The ring of 16 room cells around the player at (4, 4) (the room spans 2
// to 6 on both axes of the 9-wide grid; the margin of 1 takes the 3 x 3
// around the player away), in cell order, shuffled by a copy of the
// placement generator: for i = 1 .. 15, j = below(i + 1), swap i and j.
std::vector<std::int32_t> shuffled_ring(hand_xorshift_t copy) {
    std::vector<std::int32_t> ring;
    for (std::int32_t z = 2; z <= 6; ++z) {
        for (std::int32_t x = 2; x <= 6; ++x) {
            if (x == 2 || x == 6 || z == 2 || z == 6) {
                ring.push_back(z * 9 + x);
            }
        }
    }
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const std::uint32_t j = copy.below(static_cast<std::uint32_t>(i + 1));
        if (j != i) {
            std::swap(ring[i], ring[j]);
        }
    }
    return ring;
}

std::string cell_text(std::int32_t cell) {
    return std::to_string(cell % 9) + "," + std::to_string(cell / 9);
}

std::string floor_line(std::uint32_t serial, const char* kind, const std::string& cell,
                       std::int32_t record, const std::string& count) {
    char text[128];
    std::snprintf(text, sizeof text, "  floor: 0x%08X %s at %s record 0x%08X count %s\n", serial,
                  kind, cell.c_str(), static_cast<unsigned>(record), count.c_str());
    return text;
}

// The floor as the run starts, worked out:
//
// - The player is serial 0x20000001 at (4, 4); its placement at the room's
//   centre shuffles nothing.
// - BTL_AddInitialItem: the item floor record is floor 3001 itself (the
//   default difficulty's offsets are 0). Counts: the total 3 without a
//   draw; category 6 a uniform integer in [1, 2]: 1 + below(2) of the item
//   generator ("ritem"). 1 or 2 never exceeds the total: no balancing. The
//   candidate cells: the shuffled ring, the placement generator stepping
//   once. No bonus item (the default difficulty's chances are 0). The fixed
//   item, bread (a stack of 2), takes the ring's last cell; then c6 weighted
//   picks over {herb 1.0, seed 0.5} (total 1.5): u x 1.5 below 1.0 is the
//   herb, else the seed; each takes the last free cell of the ring.
// - _BTL_AddInitialTrap: counts 1 and 1, no count draw; a new candidate
//   list shuffled by a copy of the stepped placement generator; the
//   snare's weighted pick draws a real from the trap generator; it takes
//   the last cell of the new list that no object holds.
// - _BTL_AddRewardItem(3, 2, ...): the cell (5, 4); the ring (kind 9) goes
//   to slot 4 at the first pass (100 %: no draw); the other slots stay
//   open and empty, so the distributer passes 100 times. Slot 4 is taken
//   first: the ring lands on (5, 4), which is free. The result is 0 (no
//   defeated unit).
struct items_floor_t {
    std::string lines;
    std::uint32_t ring_serial = 0;
};

items_floor_t items_floor_before() {
    hand_xorshift_t placement = hand_generator(tavrin::battle::placement_recipe);
    hand_xorshift_t item = hand_generator(tavrin::battle::item_recipe);
    const std::vector<std::int32_t> first = shuffled_ring(placement);
    placement.next();
    const std::int32_t c6 = 1 + static_cast<std::int32_t>(item.below(2));
    std::vector<std::int32_t> taken;
    std::uint32_t serial = 0x20000002;
    std::string lines = floor_line(serial++, "item", cell_text(first[15]), bread, "2");
    taken.push_back(first[15]);
    for (std::int32_t n = 0; n < c6; ++n) {
        const bool is_herb = item.real() * 1.5 < 1.0;
        const std::int32_t cell = first[static_cast<std::size_t>(14 - n)];
        lines += floor_line(serial++, "item", cell_text(cell), is_herb ? herb : seed,
                            is_herb ? "3" : "1");
        taken.push_back(cell);
    }
    const std::vector<std::int32_t> second = shuffled_ring(placement);
    std::int32_t trap_cell = -1;
    for (auto it = second.rbegin(); it != second.rend() && trap_cell < 0; ++it) {
        if (std::find(taken.begin(), taken.end(), *it) == taken.end()) {
            trap_cell = *it;
        }
    }
    lines += floor_line(serial++, "trap", cell_text(trap_cell), snare, "-");
    lines += floor_line(serial, "item", "5,4", ring, "1");
    return {lines, serial};
}

// The generators at the end, worked out: the placement generator stepped
// once per candidate list (two), the trap generator by the snare's real
// (two steps), the item generator by the count draw and the c6 reals (the
// reward drop puts it back), the relocation generator never.
std::string items_generator_words() {
    hand_xorshift_t placement = hand_generator(tavrin::battle::placement_recipe);
    hand_xorshift_t trap = hand_generator(tavrin::battle::trap_recipe);
    hand_xorshift_t relocation = hand_generator(tavrin::battle::relocation_recipe);
    hand_xorshift_t item = hand_generator(tavrin::battle::item_recipe);
    placement.next();
    placement.next();
    trap.real();
    const std::int32_t c6 = 1 + static_cast<std::int32_t>(item.below(2));
    for (std::int32_t n = 0; n < c6; ++n) {
        item.real();
    }
    char text[200];
    std::snprintf(
        text, sizeof text,
        "generators placement 0x%016llX trap 0x%016llX relocation 0x%016llX item "
        "0x%016llX acquisition",
        static_cast<unsigned long long>(placement.x), static_cast<unsigned long long>(trap.x),
        static_cast<unsigned long long>(relocation.x), static_cast<unsigned long long>(item.x));
    return text;
}

class ItemsRun : public testing::Test {
protected:
    ItemsRun() { tavrin::bttext::reset(); }

    std::string run(const std::string& commands, std::int64_t turns) {
        battle_kit::scripted_run_t options;
        options.commands = commands;
        options.turns = turns;
        options.dump_floor = true;
        return tables_.run("items.lua", options);
    }

    battle_kit::script_table_run_t tables_{items_tables()};
};

// The player walks east onto the ring: the move's pick-up under the moved
// player takes it (the floor loses it, the bag takes it, "sb050" plays and
// the picked-up line of group 2 key 9 is logged) and makes (5, 4) the last
// player cell, so the turn's own look under the player collects nothing.
TEST_F(ItemsRun, ThePlayerStepsOnTheDroppedRingAndPicksItUp) {
    const std::string report = run("walk 2", 1);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const items_floor_t floor = items_floor_before();
    const std::string before = "before the run:\n" + floor.lines + "  bag: none\n";
    EXPECT_NE(report.find(before), std::string::npos) << before << "\n---\n" << report;
    const std::string serial = std::to_string(floor.ring_serial);
    EXPECT_NE(report.find("  order: pop_item_t key=0 keys=[] A=0 B=0 mode=0 item=67108873 x0=5 "
                          "y0=4 flag=1 act=8\n"
                          "  order: del_unit_actor_t key=536870913 keys=[] A=0 B=0 mode=0 target=" +
                          serial +
                          " fade_time=0 act=8\n"
                          "  order: se_speak_t key=536870913 keys=[] A=0 B=0 mode=0 target=0 "
                          "se_key=\"sb050\" voices=[] act=8\n"
                          "  order: log_t key=536870913 keys=[] A=0 B=0 mode=0 act=8 "
                          "text=\"[ffff40]{00}Ring[] goes along\""),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("  screen: pick up "), std::string::npos) << report;
    EXPECT_NE(report.find(items_generator_words()), std::string::npos)
        << items_generator_words() << "\n---\n"
        << report;
    // After the run the ring is in the bag and off the floor.
    const std::size_t hand_back = report.find("hand-back 1:");
    ASSERT_NE(hand_back, std::string::npos) << report;
    EXPECT_EQ(report.find("record 0x04000009", hand_back), std::string::npos) << report;
    EXPECT_NE(report.find("  bag: 0x04000009 count 1\n", hand_back), std::string::npos) << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "items.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
    EXPECT_EQ(run("walk 2", 1), report);
}

// With the pick-up off (the headless stand-in for the held skip key) the
// player steps on the ring and it stays: the left-lying line (group 2 key
// 114), no sound, the bag empty.
TEST_F(ItemsRun, WithThePickUpOffTheRingStaysOnTheFloor) {
    const std::string report = run("pickup off; walk 2", 2);
    ASSERT_TRUE(battle_kit::scripted_run_succeeded(report)) << report;
    const items_floor_t floor = items_floor_before();
    EXPECT_NE(report.find("text=\"[ffff40]{00}Ring[] is left lying\""), std::string::npos)
        << report;
    EXPECT_EQ(report.find("sb050"), std::string::npos) << report;
    const std::size_t hand_back = report.find("hand-back 1:");
    ASSERT_NE(hand_back, std::string::npos) << report;
    EXPECT_NE(report.find(floor_line(floor.ring_serial, "item", "5,4", ring, "1"), hand_back),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  bag: none\n", hand_back), std::string::npos) << report;
    testing_support::check_committed_file(battle_kit::battle_scripts_dir() / "items_skip.golden",
                                          std::vector<std::uint8_t>(report.begin(), report.end()),
                                          "BATTLE_WRITE_FIXTURES");
}

// gametool battle run reads the committed tables.
TEST_F(ItemsRun, TheCommittedTablesAreTheOnesWrittenHere) {
    battle_kit::check_committed_script_tables("items", items_tables());
}

}  // namespace items_run
