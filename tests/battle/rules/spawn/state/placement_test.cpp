// The placement search: candidate cells, the exclusions, the margin around
// the player, free cells first and the one advance of the placement
// stream; the walk through the occupancy test; the select items' facing.

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "battle/kit/state/state_floor_board.h"
#include "battle/rules/party/unit_factories.h"
#include "battle/rules/spawn/select_item_placement.h"
#include "battle/rules/unit/lower.h"
#include "battle/rules/unit/lower_list.h"
#include "battle/state/data/state.h"
#include "tlib/info_tables.h"

namespace {

namespace unit = tavrin::battle::unit;
using cell_t = tavrin::horizontal_t<std::int32_t>;
using rect_t = tavrin::h_rect_t<std::int32_t>;

constexpr std::int32_t width = 14;
constexpr std::int32_t unset = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t enemy_id = 500;
constexpr std::int32_t placed_trap_id = 0x01000001;
constexpr std::int32_t item_id = 0x02000001;
constexpr std::int32_t turned_item_id = 0x02000002;

constexpr std::int32_t at(std::int32_t x, std::int32_t y) {
    return y * width + x;
}

std::set<std::int32_t> as_set(const std::vector<std::int32_t>& cells) {
    return {cells.begin(), cells.end()};
}

// The candidates of the plain layout on the two-room floor: every floor
// cell but the corridor and the cells around the doorways (5, 1) and
// (8, 1): (4, 1), (4, 2), (9, 1), (9, 2).
std::set<std::int32_t> plain_candidates() {
    std::set<std::int32_t> out;
    for (std::int32_t y = 1; y <= 3; ++y) {
        for (const std::int32_t x : {1, 2, 3, 4, 9, 10, 11, 12}) {
            if (!((x == 4 || x == 9) && y < 3)) {
                out.insert(at(x, y));
            }
        }
    }
    return out;
}

class Placement : public testing::Test {
protected:
    void SetUp() override {
        battle_.units({{.id = 10},
                       {.id = enemy_id},
                       {.id = placed_trap_id, .kind = 3},
                       {.id = item_id, .kind = 6},
                       {.id = turned_item_id, .kind = 6, .flags_73 = 0x01}});
    }
    tavrin::battle::state_t& state() { return battle_.state(); }
    std::vector<std::int32_t> candidates(std::int32_t margin, const rect_t* rect = nullptr) {
        return state().placement_candidates(margin, false, 0, false, rect);
    }

    battle_kit::state_floor_board_t battle_;
};

TEST_F(Placement, ThePlainLayoutLeavesOutTheDoorwaysSurroundings) {
    const auto cells = candidates(-1);
    EXPECT_EQ(cells.size(), 20u);
    EXPECT_EQ(as_set(cells), plain_candidates());
}

TEST_F(Placement, RoomsAndCorridorsAreOtherBaseLists) {
    // The rooms' cells are the plain list here (the corridor is all
    // doorway surroundings).
    EXPECT_EQ(as_set(state().placement_candidates(-1, false, 0, true, nullptr)),
              plain_candidates());
    // The corridor cells all lie around the doorways: fewer than 10.
    EXPECT_TRUE(state().placement_candidates(-1, false, 1, false, nullptr).empty());
}

TEST_F(Placement, FewerThanTenCandidatesGiveNone) {
    // Room 1 out: the 10 cells of room 0 stay.
    const rect_t room_1{9, 1, 13, 4};
    EXPECT_EQ(candidates(-1, &room_1).size(), 10u);
    // And (4, 3) too: nine.
    const rect_t nine{4, 1, 13, 4};
    EXPECT_TRUE(candidates(-1, &nine).empty());
}

TEST_F(Placement, ThePlayersRoomIsLeftOutWhenAsked) {
    battle_.player(11, 2);
    const auto cells = state().placement_candidates(-1, true, 0, false, nullptr);
    std::set<std::int32_t> room_0;
    for (const std::int32_t c : plain_candidates()) {
        if (c % width < 5) {
            room_0.insert(c);
        }
    }
    EXPECT_EQ(as_set(cells), room_0);
}

TEST_F(Placement, TheMarginShrinksUntilTenCandidatesStay) {
    // 19 candidates without (1, 1). The player at (11, 2): grown by 2 it
    // covers the 10 candidates of room 1 (9 left), grown by 1 all of them
    // but (9, 3) (10 left).
    battle_.player(11, 2);
    const rect_t corner{1, 1, 2, 2};
    std::set<std::int32_t> expected = plain_candidates();
    expected.erase(at(1, 1));
    for (std::int32_t y = 1; y <= 3; ++y) {
        for (std::int32_t x = 10; x <= 12; ++x) {
            expected.erase(at(x, y));
        }
    }
    EXPECT_EQ(as_set(candidates(2, &corner)), expected);
    // Without (1, 1) and (2, 1) the margin goes down to 0: only the
    // player's own cell leaves.
    const rect_t two{1, 1, 3, 2};
    std::set<std::int32_t> at_zero = plain_candidates();
    at_zero.erase(at(1, 1));
    at_zero.erase(at(2, 1));
    at_zero.erase(at(11, 2));
    EXPECT_EQ(as_set(candidates(2, &two)), at_zero);
    // Room 0 out: 10 candidates, 9 once the player's cell leaves: none.
    const rect_t most{1, 1, 5, 4};
    EXPECT_TRUE(candidates(2, &most).empty());
}

TEST_F(Placement, CoveredCellsComeFirstAndTheStreamMovesOneStep) {
    battle_.enemy(2, 2, enemy_id);
    battle_.enemy(10, 3, enemy_id);
    auto expected_state = state().placement_generator;
    expected_state.step();
    const auto cells = candidates(-1);
    EXPECT_EQ(state().placement_generator, expected_state);
    ASSERT_EQ(cells.size(), 20u);
    EXPECT_EQ(as_set({cells[0], cells[1]}), (std::set<std::int32_t>{at(2, 2), at(10, 3)}));
    EXPECT_EQ(as_set(cells), plain_candidates());
    // Two runs of the same battle give the same order.
    battle_kit::state_floor_board_t other;
    other.units({{.id = 10}, {.id = enemy_id}});
    other.enemy(2, 2, enemy_id);
    other.enemy(10, 3, enemy_id);
    EXPECT_EQ(other.state().placement_candidates(-1, false, 0, false, nullptr), cells);
}

TEST_F(Placement, AGivenCellSucceedsAfterTheDirectionIsDrawn) {
    const auto& record = *tavrin::info::find_unitinf(enemy_id);
    auto copy = state().placement_generator;
    cell_t cell{3, 3};
    std::int32_t direction = 8;
    EXPECT_TRUE(state().place_on_floor(record, cell, direction, {}));
    EXPECT_EQ(cell, (cell_t{3, 3}));
    EXPECT_EQ(direction, static_cast<std::int32_t>(copy.uniform_below(8)));
    EXPECT_EQ(state().placement_generator, copy);
    // A direction 0 to 7 draws nothing.
    direction = 7;
    EXPECT_TRUE(state().place_on_floor(record, cell, direction, {}));
    EXPECT_EQ(direction, 7);
    EXPECT_EQ(state().placement_generator, copy);
}

TEST_F(Placement, CandidatesAreTakenFromTheBackThroughTheOccupancyTest) {
    // A trap record (kind 3) is tested with its floor objects and the gate.
    unit::lower_init_record_t init;
    init.system = &state();
    init.serial = state().take_serial();
    init.record = tavrin::info::find_unitinf(placed_trap_id);
    init.x = 2;
    init.y = 2;
    state().lowers->add(tavrin::battle::make_lower(init));
    const auto& trap = *tavrin::info::find_unitinf(placed_trap_id);
    cell_t cell{unset, unset};
    std::int32_t direction = 2;
    // (2, 2) holds an object, (4, 1) lies beside the doorway.
    EXPECT_TRUE(state().place_on_floor(trap, cell, direction, {at(1, 1), at(4, 1), at(2, 2)}));
    EXPECT_EQ(cell, (cell_t{1, 1}));
    // An index past the floor and walls: nothing, the cell unset.
    cell = {unset, unset};
    EXPECT_FALSE(state().place_on_floor(trap, cell, direction, {at(0, 0), 9999, -1}));
    EXPECT_EQ(cell, (cell_t{unset, unset}));
}

TEST(PlacementRooms, WithTheRoomChanceTheRoomsHoldingFewerObjectsComeFirst) {
    // clang-format off
    battle_kit::state_floor_board_t battle({
        "################",
        "#111..222...333#",
        "#111##222###333#",
        "#111##222###333#",
        "################",
    });
    // clang-format on
    battle.units({{.id = placed_trap_id, .kind = 3}, {.id = enemy_id}});
    auto& state = battle.state();
    const auto* trap = tavrin::info::find_unitinf(placed_trap_id);
    // Room 0 holds two objects, room 2 one, room 1 none.
    for (const cell_t c : {cell_t{1, 1}, cell_t{3, 2}, cell_t{14, 3}}) {
        ASSERT_NE(state.add_floor_object(trap, c, 0, 0, nullptr, false).object, nullptr);
    }
    const std::int32_t w = 16;
    const std::vector<std::int32_t> candidates{2 * w + 7, 2 * w + 13, 3 * w + 2};
    const auto place = [&](double chance) {
        cell_t cell{unset, unset};
        std::int32_t direction = 0;
        EXPECT_TRUE(state.place_on_floor(*trap, cell, direction, candidates, chance));
        return cell;
    };
    EXPECT_EQ(place(0.0), (cell_t{2, 3}));  // from the back
    EXPECT_EQ(place(1.0), (cell_t{7, 2}));  // room 1 first
    EXPECT_EQ(state.room_object_counts(*trap), (std::vector<std::int32_t>{2, 0, 1}));
    // Units count for a record of kind 1.
    const tavrin::info::unitinf_t valet = battle_kit::unit_row({.id = 77, .kind = 1});
    battle.enemy(7, 3, enemy_id);
    EXPECT_EQ(state.room_object_counts(valet), (std::vector<std::int32_t>{0, 1, 0}));
}

TEST_F(Placement, TwoRoomsNeverReorder) {
    const auto& enemy = *tavrin::info::find_unitinf(enemy_id);
    battle_.enemy(10, 2, enemy_id);
    cell_t cell{unset, unset};
    std::int32_t direction = 0;
    EXPECT_TRUE(state().place_on_floor(enemy, cell, direction, {at(11, 2), at(2, 2)}, 1.0));
    EXPECT_EQ(cell, (cell_t{2, 2}));
}

TEST_F(Placement, ASelectItemWithTheTurnFlagFacesThreeOrFive) {
    const auto& turned = *tavrin::info::find_unitinf(turned_item_id);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 40; ++i) {
        cell_t cell{2, 2};
        std::int32_t direction = -1;
        auto copy = state().placement_generator;
        ASSERT_TRUE(tavrin::battle::add_select_item(state(), turned, cell, direction, 0, false));
        // One step; its lowest bit picks the side.
        EXPECT_EQ(direction, 3 + 2 * static_cast<std::int32_t>(copy.step() & 1u));
        EXPECT_EQ(state().placement_generator, copy);
        seen.insert(direction);
    }
    EXPECT_EQ(seen, (std::set<std::int32_t>{3, 5}));
}

TEST_F(Placement, ASelectItemWithoutACellIsPlacedOnAPlainCandidate) {
    const auto& item = *tavrin::info::find_unitinf(item_id);
    cell_t cell{unset, unset};
    std::int32_t direction = 9;
    ASSERT_TRUE(tavrin::battle::add_select_item(state(), item, cell, direction, 0, false));
    EXPECT_GE(direction, 0);
    EXPECT_LE(direction, 7);
    EXPECT_TRUE(plain_candidates().contains(at(cell.x, cell.y)));
}

}  // namespace
