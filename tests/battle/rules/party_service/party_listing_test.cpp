// A seeded listing of a floor's set-up: the player placed, two initial
// enemies and the room pass of stops, with their serials, cells, enemy-side
// bytes and the generators' states afterwards. The goldens are worked out
// by tests/battle/rules/party_service/listing_vectors.py from the placement rules.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/info_tables.h"

namespace party_listing_test {

namespace {

namespace info = tavrin::info;
namespace battle = tavrin::battle;

// Runs a floor's set-up through the placement calls and compares what stands on the floor
// afterwards. The first test writes its own tables, fixes the seeds and places the player, the
// enemies and the stops in that order, because the expected serials follow the order of arrival.
// The second sets up two separate battles from one seed and compares them with each other, so it
// needs no worked-out constants.
constexpr std::int32_t listing_floor = 3001;
constexpr std::int32_t listing_race = 700;
constexpr std::int32_t listing_stop = 1012;

// The star takes the width from digits and pads with zeros, so hex(1, 2) gives "0x01". The width
// is a minimum, and a full 64-bit value still fits: prefix, 16 digits and terminator take 19 of
// the 24 bytes.
std::string hex(std::uint64_t v, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(v));
    return text;
}

TEST(PartyListing, ASeededSetUpPlacesAsTheRulesSay) {
    battle_kit::floor_battle_t battle;
    battle.units({{.id = 10}, {.id = listing_race}, {.id = listing_stop, .kind = 1}});
    info::floorinf_t races =
        battle_kit::floor_row({.serial = static_cast<std::int32_t>(0x80000000u)});
    // In this row slot 0 holds the race's id, stored as a float (700 is exact); in the current
    // floor's row slot 0 holds the weight, 1.0.
    races.set_weight(0, static_cast<float>(listing_race));
    info::floorinf_t current = battle_kit::floor_row({.serial = listing_floor, .level = 5});
    current.set_weight(0, 1.0f);
    // One stop of weight 1.0 at every level (object class A, selector 0).
    info::droppedinf_t stop{};
    // 1012 is 0x3F4, so the OR gives 0x260003F4, with the unit's id in the low bits.
    stop.set_i32_at(0, static_cast<std::int32_t>(0x26000000u | listing_stop));
    stop.set_i16_at(4, 200);
    stop.set_i16_at(6, 200);
    stop.set_i32_at(8, 1);
    stop.set_i16_at(16, 1);
    stop.set_i16_at(18, 99);
    stop.set_i16_at(20, 100);
    stop.set_i16_at(22, 100);
    stop.set_u8_at(32, info::droppedinf_t::modes_0_and_2);
    gamedata_test::write_table(battle.tree, "btDroppednormal", std::vector{stop});
    gamedata_test::write_table(battle.tree, "btDropped", std::vector<info::droppedinf_t>{});
    // Must follow the two writes and precede the set-up, or rows cached earlier could be used in
    // place of these.
    info::invalidate_tables();
    battle.floors({races, current}, listing_floor);

    battle::system_t& system = battle.system();
    // Each generator gets a different seed, so a draw taken from the wrong one shows in the end
    // states.
    system.state().placement_generator = tavrin::Xorshift::xorshift_t<64>(0x0123456789ABCDEFull);
    system.state().trap_generator = tavrin::Xorshift::xorshift_t<64>(0x0FEDCBA987654321ull);
    // Taken by value, so later draws cannot change it and the last check compares before with
    // after.
    const auto relocation = system.state().relocation_generator;
    system.ensure_race_distributer().generator =
        tavrin::Xorshift::xorshift_t<64>(0x1122334455667788ull);

    ASSERT_TRUE(system.set_player(10, {2, 2}, 4, true).ok);
    ASSERT_TRUE(battle::add_initial_enemy(system, 0, 2));
    bool placed = false;
    // Both entries are 2, and two stops appear in the listing (serials ending in 4 and 5).
    const std::int8_t range[2] = {2, 2};
    battle::add_initial_stop(system, 0, placed, range, 0, true, false);
    EXPECT_TRUE(placed);

    std::vector<std::string> listing;
    for (const auto& [serial, u] : system.units) {
        listing.push_back(hex(serial, 8) + " " + std::to_string(u->record_id()) + " (" +
                          std::to_string(u->x) + ", " + std::to_string(u->y) + ") foe " +
                          hex(u->side.foe, 2));
    }
    const std::vector<std::string> expected = {
        "0x20000001 10 (2, 2) foe 0x00",   "0x20000002 700 (11, 2) foe 0x01",
        "0x20000003 700 (10, 3) foe 0x01", "0x20000004 1012 (12, 1) foe 0x01",
        "0x20000005 1012 (4, 3) foe 0x01",
    };
    EXPECT_EQ(listing, expected);
    // The end states also pin the number of draws: one draw too many would fail here even if the
    // cells still matched.
    EXPECT_EQ(system.state().placement_generator.state(), 0x606f949a3cebd0b7ull);
    EXPECT_EQ(system.state().trap_generator.state(), 0x0fe0d83adf82c015ull);
    EXPECT_EQ(system.race_distributer->generator.state(), 0x4b3637ba94804167ull);
    // Two rooms: the room balancing never draws.
    EXPECT_EQ(system.state().relocation_generator, relocation);
}

TEST(PartyListing, TwoRunsOfOneSetUpAreTheSame) {
    std::vector<std::string> runs[2];
    // Each pass makes its own battle, so nothing but the process-wide state carries over from the
    // first run to the second.
    for (auto& run : runs) {
        battle_kit::floor_battle_t battle;
        battle.units({{.id = 10}, {.id = listing_race}});
        info::floorinf_t races =
            battle_kit::floor_row({.serial = static_cast<std::int32_t>(0x80000000u)});
        races.set_weight(0, static_cast<float>(listing_race));
        info::floorinf_t current = battle_kit::floor_row({.serial = listing_floor, .level = 5});
        current.set_weight(0, 1.0f);
        battle.floors({races, current}, listing_floor);
        battle::system_t& system = battle.system();
        system.state().placement_generator =
            tavrin::Xorshift::xorshift_t<64>(0xABCDEF0123456789ull);
        system.set_player(10, {11, 2}, 4, true);
        battle::add_initial_enemy(system, 0, 3);
        for (const auto& [serial, u] : system.units) {
            run.push_back(std::to_string(serial) + " " + std::to_string(u->x) + "," +
                          std::to_string(u->y));
        }
        // The state and the recorder's lines join the cells, so the runs must also agree in their
        // draws and in the order of what they present. They are copied here because the battle
        // ends with the pass.
        run.push_back(std::to_string(system.state().placement_generator.state()));
        run.insert(run.end(), battle.rig.kit.recorder.lines.begin(),
                   battle.rig.kit.recorder.lines.end());
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace

}  // namespace party_listing_test
