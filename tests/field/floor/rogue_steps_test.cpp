// The generator's steps on small block maps: walls, dead ends, searches,
// distances, the decisions, the fill, and the failures with their bounds.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/log.h"
#include "field/floor/create_rogue_map.h"
#include "rogue_test_util.h"
#include "room_table_util.h"
#include "support/log_capture.h"

namespace {

using floor_testing::block_at;
using floor_testing::block_map;
using floor_testing::scoped_global_state;
using ROGUE::CRogueMap;
using ROGUE::SBlock;
using ROGUE::SLayout;

constexpr std::int32_t C = SBlock::closed;

std::vector<std::int32_t> sides(const SBlock& b) {
    return {b.sides[0], b.sides[1], b.sides[2], b.sides[3]};
}

TEST(RogueWalls, EdgesAndEmptyNeighboursCloseAndRoomsStayOpenInside) {
    CRogueMap map = block_map({"11P", "EPP"});
    map.SetWalls();
    // Left, top, right, bottom.
    EXPECT_EQ(sides(block_at(map, 0, 0)), (std::vector<std::int32_t>{C, C, 3, C}));
    EXPECT_EQ(sides(block_at(map, 1, 0)), (std::vector<std::int32_t>{3, C, 0, 0}));
    EXPECT_EQ(sides(block_at(map, 2, 0)), (std::vector<std::int32_t>{0, C, C, 0}));
    EXPECT_EQ(sides(block_at(map, 0, 1)), (std::vector<std::int32_t>{C, C, C, C}));
    EXPECT_EQ(sides(block_at(map, 1, 1)), (std::vector<std::int32_t>{C, 0, 0, C}));
}

TEST(RogueDeadEnds, PassagesWithThreeShutSidesAndRoomsWithOneOpening) {
    CRogueMap map = block_map({"PPE", "E11"});
    map.SetWalls();
    // (0, 0): left, top, bottom shut; right open.
    EXPECT_TRUE(block_at(map, 0, 0).IsDeadEnd());
    EXPECT_FALSE(block_at(map, 1, 0).IsDeadEnd());  // open left and below
    // Room 1 (2 x 1): perimeter 6 sides, one open (towards (1, 0)).
    EXPECT_EQ(map.CountRoomSides(1, C), 5);
    EXPECT_EQ(map.CountRoomSides(1, 3), 2);
    EXPECT_TRUE(map.IsDeadEndRoom(1));
    EXPECT_TRUE(map.IsDeadEnd(map.BlockIndex(2, 1)));
    // A linked side counts as shut.
    block_at(map, 1, 0).sides[ROGUE::side_bottom] = SBlock::linked;
    EXPECT_TRUE(block_at(map, 1, 0).IsDeadEnd());
    // Rooms outside the list, empty blocks and places off the grid never are.
    EXPECT_EQ(map.CountRoomSides(2, C), -1);
    EXPECT_EQ(map.CountRoomSides(0, C), -1);
    EXPECT_FALSE(map.IsDeadEndRoom(2));
    EXPECT_FALSE(map.IsDeadEnd(map.BlockIndex(2, 0)));
    EXPECT_FALSE(map.IsDeadEndAt(-1, 0));
    EXPECT_FALSE(map.IsDeadEndAt(3, 0));
}

TEST(RogueLinks, GroupsCountThroughSidesOtherThanNine) {
    CRogueMap map = block_map({"PEP", "PEP"});
    EXPECT_EQ(map.CountLinks(), 2);  // the empty column splits the floor
    EXPECT_EQ(block_at(map, 0, 1).mark, 1);
    EXPECT_EQ(block_at(map, 2, 0).mark, 2);
    block_at(map, 1, 0).kind = SBlock::passage;
    EXPECT_EQ(map.CountLinks(), 1);
    map.SetWalls();
    block_at(map, 0, 0).sides[ROGUE::side_bottom] = C;
    block_at(map, 0, 1).sides[ROGUE::side_top] = C;
    EXPECT_EQ(map.CountLinks(), 2);  // (0, 1) is cut off
    EXPECT_EQ(block_map({"EE"}).CountLinks(), 1);
}

TEST(RogueDistance, StepsThroughOpenSidesOrUnreachable) {
    CRogueMap map = block_map({"PPP", "PEP"});
    map.SetWalls();
    EXPECT_EQ(map.GetDistance(0, 0, 2, 0), 2);
    EXPECT_EQ(map.GetDistance(0, 1, 2, 1), 4);
    EXPECT_EQ(map.GetDistance(0, 0, 0, 0), 0);
    block_at(map, 0, 0).sides[ROGUE::side_right] = C;
    block_at(map, 1, 0).sides[ROGUE::side_left] = C;
    EXPECT_EQ(map.GetDistance(0, 0, 2, 0), 0x7FFFFFFF);
    EXPECT_EQ(map.GetDistance(1, 1, 0, 0), 0x7FFFFFFF);  // from an empty block
    EXPECT_EQ(map.GetDistance(0, 0, 5, 5), 0x7FFFFFFF);  // to nowhere
}

TEST(RoguePaths, EmptyBlocksNextToADeadEndTowardsAnotherDeadEnd) {
    // (0, 0) and (2, 0) are dead-end passages with the empty (1, 0) between.
    CRogueMap map = block_map({"PEP", "PPP"});
    map.SetWalls();
    ASSERT_TRUE(map.IsDeadEndAt(0, 0));
    const auto beyond = map.FindPass(0, 0, 1, true);
    ASSERT_EQ(beyond.size(), 1u);
    EXPECT_EQ(beyond[0], (std::vector<std::int32_t>{map.BlockIndex(1, 0)}));
    // No dead end beyond or beside: nothing with the condition, the block
    // itself without it.
    CRogueMap lone = block_map({"PEE", "PEE", "PPP"});
    lone.SetWalls();
    ASSERT_TRUE(lone.IsDeadEndAt(0, 0));
    EXPECT_TRUE(lone.FindPass(0, 0, 1, true).empty());
    EXPECT_EQ(lone.FindPass(0, 0, 1, false).size(), 1u);
    // Two steps: right then right, right then down; marks keep each block
    // to one entry.
    const auto two = lone.FindPass(0, 0, 2, false);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(two[1], (std::vector<std::int32_t>{1, 4}));
}

TEST(RoguePaths, ExtendingDeadEndsTurnsTheChosenPathIntoPassages) {
    CRogueMap map = block_map({"PEP", "PPP"});
    RandomState128 state = {1, 2, 3, 4};
    map.ExtendDeadEnds(state);
    EXPECT_EQ(block_at(map, 1, 0).kind, SBlock::passage);
    EXPECT_EQ(block_at(map, 1, 0).room, -1);
    EXPECT_FALSE(map.IsDeadEndAt(0, 0));
}

TEST(RoguePass, DecisionsLeaveOneGroupAndNoOpenSide) {
    scoped_global_state keep;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        CRogueMap map = block_map({"11PP", "11EP", "P2PE", "PPP3"});
        RandomState128 state = {seed, seed * 3u, 17u, 99u};
        ASSERT_TRUE(map.SetPass(state)) << seed;
        EXPECT_EQ(map.CountLinks(), 1);
        for (const SBlock& b : map.blocks) {
            for (const std::int32_t side : b.sides) {
                EXPECT_NE(side, SBlock::undecided);
            }
        }
        // The sides inside room 1 stay 3.
        EXPECT_EQ(block_at(map, 0, 0).sides[ROGUE::side_right], 3);
        EXPECT_EQ(block_at(map, 1, 1).sides[ROGUE::side_top], 3);
    }
}

TEST(RoguePass, FailsOnBlocksInTwoGroups) {
    CRogueMap map = block_map({"PEP"});
    RandomState128 state = {1, 2, 3, 4};
    EXPECT_FALSE(map.SetPass(state));
}

TEST(RogueSplit, FailsWhenTheRoomsCannotFit) {
    RandomState128 state = {1, 2, 3, 4};
    CRogueMap map;
    // (2 / 2) x (2 / 2) = 1 room at most, 2 wanted.
    EXPECT_FALSE(map.SplitRect(2, 2, 2, 2, 2, 2, 2, 2, state));
    EXPECT_EQ(state, (RandomState128{1, 2, 3, 4}));              // nothing drawn
    EXPECT_FALSE(map.SplitRect(0, 0, 0, 5, 1, 1, 1, 1, state));  // no blocks
    EXPECT_FALSE(map.SplitRect(1, 1, 5, 5, 0, 1, 1, 1, state));  // rooms of no width
    EXPECT_FALSE(map.SplitRect(1, 1, 5, 5, 2, 1, 1, 1, state));  // largest below smallest
    EXPECT_TRUE(map.blocks.empty());
}

TEST(RogueSplit, RestartsEndAfterTheirBound) {
    // At most 2 rooms are placed, 3 are wanted: every try starts over.
    RandomState128 state = {1, 2, 3, 4};
    CRogueMap map;
    EXPECT_FALSE(map.SplitRect(3, 2, 3, 1, 1, 1, 1, 1, state));
    // All-zero seed words draw 0 for ever: every block is empty.
    RandomState128 zero = {0, 0, 0, 0};
    EXPECT_FALSE(map.SplitRect(1, 1, 2, 2, 1, 1, 1, 1, zero));
}

TEST(RogueSplit, BlocksWhereNoRoomFitsBecomeEmpty) {
    // Rooms of 2 x 2 on a 3 x 3 grid: a room block in the last row or
    // column has no room for one.
    scoped_global_state keep;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        CRogueMap map;
        RandomState128 state = {seed, 5u, seed * 11u, 3u};
        if (!map.SplitRect(1, 2, 3, 3, 2, 2, 2, 2, state)) {
            continue;
        }
        for (const SBlock& b : map.blocks) {
            if (b.kind == SBlock::room_block) {
                EXPECT_GE(b.room, 1) << seed;
            }
            EXPECT_NE(b.kind, SBlock::unassigned);
        }
        EXPECT_EQ(map.CountLinks(), 1);
    }
}

TEST(RogueTip, FailsOnAnEmptyGridAndAnOversizedFloor) {
    RandomState128 state = {1, 2, 3, 4};
    CRogueMap map;
    EXPECT_FALSE(map.SetTip(10, 10, 13, 13, 6, 6, state));
    CRogueMap wide = block_map({"P"});
    EXPECT_FALSE(wide.SetTip(100000, 10, 100000, 13, 6, 6, state));
}

TEST(RogueTip, ClampsTheSizesAndLaysOutAOneRoomFloor) {
    CRogueMap map = block_map({"1"});
    map.SetWalls();
    RandomState128 state = {1, 2, 3, 4};
    // Sizes below 7 become 7; a room of at least 3 x 3 cells fits.
    ASSERT_TRUE(map.SetTip(1, 1, 1, 1, 0, 0, state));
    EXPECT_EQ(map.width, 8);
    EXPECT_EQ(map.height, 8);
    const ROGUE::SRect& room = map.cell_rooms[0];
    EXPECT_GE(room.w, 3);
    EXPECT_GE(room.h, 3);
    EXPECT_GE(room.x, 2);
    EXPECT_LE(room.x + room.w - 1, 4);
    std::int32_t room_cells = 0;
    for (const auto& c : map.cells) {
        room_cells += c.kind() == tavrin::stratum::cell_kind::room ? 1 : 0;
    }
    EXPECT_EQ(room_cells, room.w * room.h);
}

TEST(RogueFill, CornersInEitherOrderAndNothingTowardsAnUnsetTip) {
    CRogueMap map = block_map({"P"});
    map.width = 4;
    map.height = 3;
    map.cells.assign(12, tavrin::stratum::fresh_cell);
    const auto corridor =
        tavrin::stratum::cell_t::make(0, tavrin::stratum::cell_kind::passage, -1, 1);
    map.FillCells(2, 2, 1, 0, corridor);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(map.cells[static_cast<std::size_t>(y * 4 + x)].kind(),
                      x >= 1 && x <= 2 ? 2 : 1);
        }
    }
    map.cells.assign(12, tavrin::stratum::fresh_cell);
    map.FillCells(-1, -1, 3, 2, corridor);
    map.FillCells(0, 0, 4, 0, corridor);
    for (const auto& c : map.cells) {
        EXPECT_EQ(c.kind(), tavrin::stratum::cell_kind::wall);
    }
}

// Layout rows of the failures.
SLayout row_with(void (*change)(SLayout&)) {
    SLayout row = ROGUE::kBuiltInLayout;
    change(row);
    return row;
}

TEST(RogueCreate, AFailedStepLogsItsLineAndThrows) {
    scoped_global_state keep;
    const struct {
        const char* name;
        SLayout row;
        const char* line;
    } cases[] = {
        {"rooms too large for the grid", row_with([](SLayout& r) {
             r.blocks_across = 2;
             r.blocks_down = 2;
             r.min_room_width = r.min_room_height = r.max_room_width = r.max_room_height = 2;
             r.min_rooms = r.max_rooms = 2;
         }),
         "CreateRogueMap: SplitRect error."},
        // A one-block room in a column narrower than 13 cannot be 9 cells
        // wide: its redraws end at their bound.
        {"columns 7-13 with rooms of 9 cells", row_with([](SLayout& r) {
             r.min_column_width = r.min_row_height = 7;
             r.min_room_cells_across = r.min_room_cells_down = 9;
         }),
         "CreateRogueMap: SetTip error."},
        // Faulty rows end in their step's error, not in a crash.
        {"no blocks", row_with([](SLayout& r) { r.blocks_across = 0; }),
         "CreateRogueMap: SplitRect error."},
        {"negative blocks", row_with([](SLayout& r) { r.blocks_across = r.blocks_down = -5; }),
         "CreateRogueMap: SplitRect error."},
        {"too many blocks", row_with([](SLayout& r) { r.blocks_across = r.blocks_down = 100000; }),
         "CreateRogueMap: SplitRect error."},
        {"rooms of no blocks", row_with([](SLayout& r) { r.min_room_height = 0; }),
         "CreateRogueMap: SplitRect error."},
        {"largest room below the smallest", row_with([](SLayout& r) { r.max_room_width = 0; }),
         "CreateRogueMap: SplitRect error."},
        {"columns too wide", row_with([](SLayout& r) { r.max_column_width = 1000000000; }),
         "CreateRogueMap: SetTip error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::log_capture log;
        const RandomState128 seeds = {1, 2, 3, 4};
        CRogueMap map;
        try {
            CreateRogueMap(map, c.row, seeds);
            ADD_FAILURE() << "no error";
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "rouge map error.");
        }
        EXPECT_TRUE(log.has(c.line)) << log.text();
    }
}

TEST(RogueCreate, OddButWorkableRowsStillMakeFloors) {
    scoped_global_state keep;
    // No rooms wanted: passages only; rooms wider than their columns can
    // hold: clamped to 4 cells less than the widest column; a large grid.
    const SLayout rows[] = {
        row_with([](SLayout& r) { r.min_rooms = r.max_rooms = -3; }),
        row_with([](SLayout& r) {
            r.min_column_width = r.min_row_height = 13;
            r.min_room_cells_across = r.min_room_cells_down = 1000;
        }),
        row_with([](SLayout& r) {
            r.blocks_across = r.blocks_down = 32;
            r.min_rooms = r.max_rooms = 100;
        }),
    };
    for (const SLayout& row : rows) {
        CRogueMap map;
        ASSERT_NO_THROW(CreateRogueMap(map, row, {1, 2, 3, 4}));
        EXPECT_EQ(map.CountLinks(), 1);
        EXPECT_EQ(map.cells.size(), static_cast<std::size_t>(map.width * map.height));
    }
}

TEST(RogueCreate, AFailureStillLeavesTheStepsStateBehind) {
    scoped_global_state keep;
    SLayout row = ROGUE::kBuiltInLayout;
    row.min_column_width = row.min_row_height = 7;
    row.min_room_cells_across = row.min_room_cells_down = 9;
    const RandomState128 seeds = {1, 2, 3, 4};
    CRogueMap map;
    EXPECT_THROW(CreateRogueMap(map, row, seeds), std::domain_error);
    RandomState128 state = seeds;
    CRogueMap by_hand;
    ASSERT_TRUE(by_hand.SplitRect(9, 9, 5, 5, 1, 1, 2, 2, state));
    ASSERT_TRUE(by_hand.SetPass(state));
    ASSERT_FALSE(by_hand.SetTip(7, 7, 13, 13, 9, 9, state));
    EXPECT_EQ(GetGlobalXorShift128(), state);
}

TEST(RogueCreate, ARoomCountIsDrawnFromTheRangeOnACopyOfTheSeeds) {
    scoped_global_state keep;
    SLayout row = ROGUE::kBuiltInLayout;
    row.min_rooms = 8;
    row.max_rooms = 4;  // either order
    const RandomState128 seeds = {11, 22, 33, 44};
    CRogueMap map;
    CreateRogueMap(map, row, seeds);
    RandomState128 count_state = seeds;
    const std::int32_t count = RandomRange({4, 8}, count_state);
    EXPECT_EQ(map.block_rooms.size(), static_cast<std::size_t>(count));
    // The steps still start from the seed words themselves.
    RandomState128 state = seeds;
    CRogueMap by_hand;
    ASSERT_TRUE(by_hand.SplitRect(count, count, 5, 5, 1, 1, 2, 2, state));
    EXPECT_EQ(map.block_rooms, by_hand.block_rooms);
}

TEST(RogueCreate, TheRowComesFromTheRoomTableOrIsTheBuiltInRow) {
    scoped_global_state keep;
    SLayout one_block = ROGUE::kBuiltInLayout;
    one_block.blocks_across = one_block.blocks_down = 1;
    one_block.min_rooms = 0;
    one_block.max_rooms = 1;
    floor_testing::scoped_room_table table({floor_testing::room_row(7, one_block, 9, 9)});
    const RandomState128 seeds = {1, 2, 3, 4};
    CRogueMap picked;
    CreateRogueMap(picked, 7, seeds);
    EXPECT_EQ(picked.blocks_across, 1);
    // The one row of its id is picked without a draw; the room count is the
    // first draw of the copy.
    RandomState128 local = seeds;
    const std::int32_t count = RandomRange({0, 1}, local);
    RandomState128 state = seeds;
    CRogueMap by_hand;
    ASSERT_TRUE(by_hand.SplitRect(count, count, 1, 1, 1, 1, 2, 2, state));
    EXPECT_EQ(picked.block_rooms, by_hand.block_rooms);
    EXPECT_EQ(picked.blocks[0].kind, by_hand.blocks[0].kind);
    // An id below 1000 without a row takes the last row below 1000; one of
    // 1000 and above without a row takes the built-in row.
    CRogueMap last_below;
    CreateRogueMap(last_below, 8, seeds);
    EXPECT_EQ(last_below.blocks_across, 1);
    CRogueMap fallback;
    CreateRogueMap(fallback, 1008, seeds);
    EXPECT_EQ(fallback.blocks_across, 5);
    EXPECT_EQ(fallback.block_rooms.size(), 9u);
}

}  // namespace
