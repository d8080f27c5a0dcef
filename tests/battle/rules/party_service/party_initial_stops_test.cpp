// The initial stops of a floor: the five switches and the corridor pass,
// the fixed stops, the weighted draws on the trap generator, the weight of
// stop 1014 raised once per battle, units and floor objects.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/floor_battle.h"
#include "battle/kit/state/floor_rows.h"
#include "battle/rules/party_service/populate.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/rules/unit/unit.h"
#include "battle/state/system.h"
#include "gamedata/config_cells.h"
#include "gamedata/gamedata_test_util.h"
#include "gamedata/tables/drop_records.h"
#include "gamedata/tables/floor_records.h"
#include "tlib/floor_lookups.h"
#include "tlib/info_tables.h"

namespace initial_stops_test {

namespace info = tavrin::info;
namespace battle = tavrin::battle;

constexpr std::int32_t floor_id = 3001;
constexpr std::int32_t template_id = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t object_id = 1020;  // kind 3: a floor object
constexpr std::int32_t item_id = 1030;    // kind 2: dropped from the lists
constexpr std::uint32_t terrain_bit_9 = 1u << 9;

// Two rooms of 3 x 3 joined by a corridor of 14 cells at y = 1.
// clang-format off
const std::vector<std::string> corridor_floor = {
    "######################",
    "#111..............222#",
    "#111##############222#",
    "#111##############222#",
    "######################",
};
// clang-format on

// An object-class-A drop id (selector 0) for unit id `id`.
constexpr std::int32_t drop_id(std::int32_t id) {
    return static_cast<std::int32_t>(0x26000000u | static_cast<std::uint32_t>(id));
}

// Listed at every level 1..99 (step 1) with a weight of `percent` / 100.
info::droppedinf_t drop_row(std::int32_t id, std::int16_t percent) {
    info::droppedinf_t r{};
    r.set_i32_at(0, drop_id(id));
    r.set_i16_at(4, 1);
    r.set_i16_at(6, 99);
    r.set_i32_at(8, 1);
    r.set_i16_at(16, 1);
    r.set_i16_at(18, 99);
    r.set_i16_at(20, percent);
    r.set_i16_at(22, percent);
    r.set_u8_at(32, info::droppedinf_t::modes_0_and_2);
    return r;
}

// The same id listed at no level (only weighted).
info::droppedinf_t weighted_only(std::int32_t id, std::int16_t percent) {
    info::droppedinf_t r = drop_row(id, percent);
    r.set_i16_at(4, 200);
    r.set_i16_at(6, 200);
    return r;
}

// The same id listed (fixed) but with no weight.
info::droppedinf_t fixed_only(std::int32_t id) {
    return drop_row(id, 0);
}

class InitialStops : public testing::Test {
protected:
    explicit InitialStops(const std::vector<std::string>& rows = corridor_floor) : battle_(rows) {}
    void SetUp() override {
        std::vector<battle_kit::unit_row_t> rows;
        for (std::int32_t id = 1011; id <= 1016; ++id) {
            rows.push_back({.id = id, .kind = 1});
        }
        rows.push_back({.id = object_id, .kind = 3});
        rows.push_back({.id = item_id, .kind = 2});
        // Races 800 and 810 are marked (bit 7 of byte 0x48), 820 too but
        // without weight on this floor, 830 is not marked.
        rows.push_back({.id = 800, .flags_72 = 0x80});
        rows.push_back({.id = 810, .flags_72 = 0x80});
        rows.push_back({.id = 820, .flags_72 = 0x80});
        rows.push_back({.id = 830});
        battle_.units(rows);
        info::floorinf_t races = battle_kit::floor_row({.serial = template_id});
        info::floorinf_t current =
            battle_kit::floor_row({.serial = floor_id, .level = 5, .field = "stops"});
        const float ids[] = {800.0f, 810.0f, 820.0f, 830.0f};
        const float weights[] = {1.0f, 2.0f, 0.0f, 1.0f};
        for (std::size_t i = 0; i < 4; ++i) {
            races.set_weight(i, ids[i]);
            current.set_weight(i, weights[i]);
        }
        battle_.floors({races, current}, floor_id);
        switches(0xFF);
    }
    // Byte 42 of the floor's field record "stops".
    void switches(std::uint8_t bits) {
        tavrin::stratum::fieldinf_t row = battle_kit::field_row({.name = "stops"});
        row.set_u8_at(42, bits);
        gamedata_test::write_table(battle_.tree, "btField",
                                   std::vector{battle_kit::field_row({}), row});
        tavrin::stratum::field_table.invalidate();
    }
    void drops(const std::vector<info::droppedinf_t>& rows) {
        gamedata_test::write_table(battle_.tree, "btDroppednormal", rows);
        gamedata_test::write_table(battle_.tree, "btDropped", std::vector<info::droppedinf_t>{});
        // The reload frees the floor rows too: the floor state looks again.
        info::invalidate_tables();
        system().floor_state->record = info::find_floorinf(floor_id);
    }
    battle::system_t& system() { return battle_.system(); }
    bool pass(std::int8_t lo, std::int8_t hi, bool corridors) {
        bool placed = false;
        const std::int8_t range[2] = {lo, hi};
        battle::add_initial_stop(system(), 0, placed, range, corridors ? 1 : 0, !corridors,
                                 corridors);
        return placed;
    }
    // Record id -> how many units of it stand on the floor.
    std::map<std::int32_t, int> unit_counts() {
        std::map<std::int32_t, int> out;
        for (const auto& [serial, u] : system().units) {
            ++out[u->record->id()];
        }
        return out;
    }

    battle_kit::floor_battle_t battle_;
};

TEST_F(InitialStops, TheCorridorPassNeverPlaces1013To1016) {
    std::vector<info::droppedinf_t> rows;
    for (std::int32_t id = 1011; id <= 1016; ++id) {
        rows.push_back(drop_row(id, 100));
    }
    drops(rows);
    EXPECT_TRUE(pass(6, 6, true));
    const auto counts = unit_counts();
    for (std::int32_t id = 1013; id <= 1016; ++id) {
        EXPECT_EQ(counts.count(id), 0u) << id;
    }
    // The fixed 1011 and 1012 and six draws among those two.
    EXPECT_EQ(counts.at(1011) + counts.at(1012), 8);
}

TEST_F(InitialStops, Stop1011FollowsItsBitAnd1012IsAlwaysAllowed) {
    drops({fixed_only(1011), fixed_only(1012)});
    struct case_t {
        std::uint8_t bits;
        bool with_1011;
    };
    for (const case_t c : {case_t{0x01, true}, case_t{0x00, false}, case_t{0xFE, false}}) {
        system().units.clear();
        switches(c.bits);
        EXPECT_TRUE(pass(0, 0, true));
        const auto counts = unit_counts();
        EXPECT_EQ(counts.count(1011), c.with_1011 ? 1u : 0u) << int(c.bits);
        EXPECT_EQ(counts.count(1012), 1u) << int(c.bits);
    }
}

TEST_F(InitialStops, TheRoomPassFollowsEachSwitchBit) {
    // Four draws from {id, 1012}: with the switch on both may come; with
    // it off the id is removed and all four are 1012. Alone in the list,
    // an id whose switch is on takes all four draws.
    struct case_t {
        std::int32_t id;
        std::uint8_t bit;
    };
    const case_t cases[] = {{1011, 0x01}, {1014, 0x02}, {1015, 0x04}, {1013, 0x08}, {1016, 0x20}};
    for (const case_t& c : cases) {
        system().units.clear();
        switches(static_cast<std::uint8_t>(0xFF & ~c.bit));
        drops({weighted_only(c.id, 100), weighted_only(1012, 100)});
        pass(4, 4, false);
        EXPECT_EQ(unit_counts(), (std::map<std::int32_t, int>{{1012, 4}})) << c.id;

        system().units.clear();
        switches(0xFF);
        drops({weighted_only(c.id, 100)});
        system().stop_time = 1.0;  // no raised weight for 1014 here
        pass(4, 4, false);
        EXPECT_EQ(unit_counts(), (std::map<std::int32_t, int>{{c.id, 4}})) << c.id;
    }
}

TEST_F(InitialStops, TerrainBit9Keeps1014OutAndTheWeightsAsTheyAre) {
    drops({weighted_only(1012, 800), weighted_only(1014, 200)});
    *system().terrain_flags |= terrain_bit_9;
    auto trap = system().state().trap_generator;
    EXPECT_TRUE(pass(3, 3, false));
    EXPECT_EQ(unit_counts(), (std::map<std::int32_t, int>{{1012, 3}}));
    EXPECT_TRUE(std::isnan(system().stop_time));
    // Three draws of one uniform real (two outputs) each.
    for (int i = 0; i < 6; ++i) {
        trap.next();
    }
    EXPECT_EQ(system().state().trap_generator, trap);
}

TEST_F(InitialStops, TwoMarkedRacesRaise1014AndTheCount) {
    // Races 800 and 810 are marked and weighted here: factor 1 + 2 = 3,
    // above 1, so sqrt(3 + 2) = sqrt(5) = 2.2361. The list {1012: 8.0,
    // 1014: 2.0} (total 10) becomes {8.0, 4.4721} with total 12.4721, and
    // the count 3 becomes ceil(sqrt(1.24721) x 3) = ceil(3.3504) = 4.
    drops({weighted_only(1012, 800), weighted_only(1014, 200)});
    auto trap = system().state().trap_generator;
    EXPECT_TRUE(pass(3, 3, false));
    EXPECT_DOUBLE_EQ(system().stop_time, std::sqrt(5.0));
    const auto counts = unit_counts();
    int total = 0;
    for (const auto& [id, n] : counts) {
        total += n;
    }
    EXPECT_EQ(total, 4);
    for (int i = 0; i < 8; ++i) {
        trap.next();
    }
    EXPECT_EQ(system().state().trap_generator, trap);
}

TEST_F(InitialStops, TheFactorIsKeptForTheBattle) {
    drops({weighted_only(1012, 800), weighted_only(1014, 200)});
    system().stop_time = 1.0;
    // A factor of exactly 1.0 stops the walk: weights and count stay.
    auto trap = system().state().trap_generator;
    pass(3, 3, false);
    for (int i = 0; i < 6; ++i) {
        trap.next();
    }
    EXPECT_EQ(system().state().trap_generator, trap);
    EXPECT_EQ(system().stop_time, 1.0);
}

TEST_F(InitialStops, TheCorridorPassPlacesFixedStopsWhateverItsCount) {
    drops({fixed_only(1011), fixed_only(object_id), fixed_only(item_id)});
    for (const auto& range : {std::pair<std::int8_t, std::int8_t>{0, 0}, {-3, -3}}) {
        system().units.clear();
        bool placed = false;
        const std::int8_t bytes[2] = {range.first, range.second};
        battle::add_initial_stop(system(), 0, placed, bytes, 1, false, true);
        EXPECT_TRUE(placed);
        EXPECT_EQ(unit_counts(), (std::map<std::int32_t, int>{{1011, 1}}));
    }
    // The object went to the floor-object list each time; the kind-2
    // record was dropped.
    std::size_t objects = 0;
    for (const auto& object : system().lowers->objects_in_rect({0, 0, 22, 5})) {
        objects += object != nullptr && object->record->id() == object_id ? 1 : 0;
    }
    EXPECT_EQ(objects, 2u);
}

TEST_F(InitialStops, ARoomPassWithoutCountReturnsBeforeAnyPlacement) {
    // Without fixed stops a count below 1 ends the pass: no candidates are
    // listed (the placement generator does not move).
    drops({weighted_only(1012, 100), fixed_only(1011)});
    const auto placement = system().state().placement_generator;
    EXPECT_FALSE(pass(0, 0, false));
    EXPECT_FALSE(pass(-3, -3, false));
    EXPECT_TRUE(system().units.empty());
    EXPECT_EQ(system().state().placement_generator, placement);
}

TEST_F(InitialStops, ARangeIsDrawnOnTheTrapGenerator) {
    // [1, 4]: 1 + uniform_below(4), then that many weighted draws.
    drops({weighted_only(1012, 100)});
    auto trap = system().state().trap_generator;
    const std::int32_t count = 1 + static_cast<std::int32_t>(trap.uniform_below(4));
    EXPECT_TRUE(pass(1, 4, false));
    EXPECT_EQ(unit_counts().at(1012), count);
}

TEST_F(InitialStops, UniformIntegersAreTheLowBoundPlusADrawBelowTheSpan) {
    // lo + uniform_below(hi - lo + 1); hi <= lo gives lo without a draw.
    tavrin::Xorshift::xorshift_t<64> a(0x12345678u, 0x9ABCDEF0u);
    auto b = a;
    EXPECT_EQ(battle::uniform_in(a, 3, 3), 3);
    EXPECT_EQ(battle::uniform_in(a, 5, -5), 5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(battle::uniform_in(a, -3, 4), -3 + static_cast<std::int32_t>(b.uniform_below(8)));
    EXPECT_EQ(a, b);
    EXPECT_EQ(battle::uniform_in(a, -128, 127),
              -128 + static_cast<std::int32_t>(b.uniform_below(256)));
}

TEST_F(InitialStops, TheTwoPassesReadTheTrapFloorRecord) {
    // Room pass: bytes 72, 73 = {1, 1}; corridor pass: bytes 74, 75 =
    // {0, 0} with the fixed stops. 1012 is drawn once into a room, the
    // fixed 1011 goes to the corridor.
    info::floorinf_t races = battle_kit::floor_row({.serial = template_id});
    info::floorinf_t current =
        battle_kit::floor_row({.serial = floor_id, .level = 5, .field = "stops"});
    current.set_u8_at(72, 1);
    current.set_u8_at(73, 1);
    battle_.floors({races, current}, floor_id);
    drops({weighted_only(1012, 100), fixed_only(1011)});
    system().clear_floor_options();
    ASSERT_NE(system().trap_floor_info(), nullptr);
    EXPECT_TRUE(battle::add_initial_stops(system()));
    std::map<std::int32_t, std::int32_t> rows;
    for (const auto& [serial, u] : system().units) {
        rows[u->record->id()] = u->y;
    }
    // The rooms hold rows 1 to 3 at x 1..3 and 18..20; the corridor is
    // row 1 between them.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.count(1012), 1u);
    EXPECT_EQ(rows.at(1011), 1);
    for (const auto& [serial, u] : system().units) {
        if (u->record->id() == 1011) {
            EXPECT_GT(u->x, 3);
            EXPECT_LT(u->x, 18);
        }
    }
}

}  // namespace initial_stops_test
