// The room table's row picks, the layout modes and the open room.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "field/floor/create_rogue_map.h"
#include "field/floor/layout_tables.h"
#include "kit_floor_util.h"
#include "rogue_test_util.h"
#include "room_table_util.h"
#include "support/log_capture.h"

namespace {

using floor_testing::kit_floor;
using floor_testing::open_row;
using floor_testing::scoped_room_table;
using tavrin::stratum::cell_kind;
using tavrin::stratum::layout_size_t;
using tavrin::stratum::pick_roominf;
using tavrin::stratum::roominf_t;

// Three rows of id 5 told apart by their open width, one of 7, one of 1006.
std::vector<roominf_t> shared_rows() {
    // The order matters: a draw picks among the rows of id 5 in the order listed here, 51, 52, 53,
    // although rows of other ids lie between them.
    return {open_row(5, 51, 1), open_row(7, 70, 1), open_row(5, 52, 1), open_row(1006, 16, 1),
            open_row(5, 53, 1)};
}

// Reduces a pick to the row's open width, or -1 for no row. The state is passed by reference, so
// the caller can see whether the pick drew from it.
std::int32_t picked(std::uint32_t id, RandomState128& state) {
    const roominf_t* row = pick_roominf(id, state);
    return row == nullptr ? -1 : row->open_width();
}

TEST(PickRoominf, ASharedIdIsDrawnFromTheStateAmongItsRows) {
    scoped_room_table table(shared_rows());
    // The first step of {1, 2, 3, w}: t = 1 ^ (1 << 11) = 2049, new w =
    // w ^ 2049 ^ (2049 >> 8): 2061, 2062 and 2060 for w = 4, 7 and 5, so the
    // index 2061 % 3 = 0, 2062 % 3 = 1, 2060 % 3 = 2 (rows in file order).
    const struct {
        std::uint32_t w;
        std::int32_t open_width;
        std::uint32_t drawn;
    } cases[] = {{4, 51, 2061}, {7, 52, 2062}, {5, 53, 2060}};
    // One step moves the words down and appends the drawn value, so {1, 2, 3, 4} becomes {2, 3, 4,
    // 2061}. Checking the whole state proves that exactly one number was drawn, which matters to
    // anything that draws from the same state afterwards.
    for (const auto& c : cases) {
        RandomState128 state = {1, 2, 3, c.w};
        EXPECT_EQ(picked(5, state), c.open_width) << c.w;
        EXPECT_EQ(state, (RandomState128{2, 3, c.w, c.drawn}));
    }
}

// "Last below 1000" means the largest id, not the last row in the file: id 9 gets the row of id 7,
// although a row of id 5 comes after it. Ids from 1000 up must match exactly, so 1005 does not
// move on to 1006.
TEST(PickRoominf, AnIdWithoutARowTakesTheNextLargerOrTheLastBelow1000) {
    scoped_room_table table(shared_rows());
    const struct {
        std::uint32_t id;
        std::int32_t open_width;
    } cases[] = {
        {7, 70},                 // alone: no draw
        {6, 70},                 // the next larger id
        {9, 70},                 // every id below is smaller: the last below 1000
        {4, 51},                 // the next larger id is shared: its first row, no draw
        {0, 51},    {1006, 16},  // unique ids: exactly
        {1005, -1}, {1007, -1}, {0xFFFFFFFF, -1},
    };
    for (const auto& c : cases) {
        RandomState128 state = {1, 2, 3, 4};
        EXPECT_EQ(picked(c.id, state), c.open_width) << c.id;
        // None of these picks may touch the state. Even id 4, which falls through to the shared id
        // 5, takes its first row without a draw.
        EXPECT_EQ(state, (RandomState128{1, 2, 3, 4})) << c.id;
    }
}

TEST(PickRoominf, WithoutRowsBelow1000ThereIsNoRow) {
    RandomState128 state = {1, 2, 3, 4};
    {
        // The block ends this table's scope before the empty one is set up. Id 5 does not reach up
        // to 1000, so the row there serves only an exact request.
        scoped_room_table table({open_row(1000, 10, 10)});
        EXPECT_EQ(picked(5, state), -1);
        EXPECT_EQ(picked(1000, state), 10);
    }
    scoped_room_table empty({});
    EXPECT_EQ(picked(5, state), -1);
    EXPECT_EQ(picked(1000, state), -1);
}

TEST(PickRoominf, TheRowsColumnsAreReadAtTheirOffsets) {
    roominf_t row{};
    row.set_u32_at(0, 0x80000001u);
    // Each word gets a value that tells its own position, 100 + i at byte 4 * i, so a column read
    // from the wrong offset shows which word it took. Words 1 to 14 are the layout columns, and 15
    // and 16 the open width and height.
    for (std::int32_t i = 1; i <= 16; ++i) {
        row.set_i32_at(static_cast<std::size_t>(4 * i), 100 + i);
    }
    // The id has its top bit set, so it must be read as unsigned.
    EXPECT_EQ(row.layout_id(), 0x80000001u);
    const std::array<std::int32_t, 14> columns =
        floor_testing::layout_columns(tavrin::stratum::layout_row(row));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i], 101 + static_cast<std::int32_t>(i)) << i;
    }
    EXPECT_EQ(row.open_width(), 115);
    EXPECT_EQ(row.open_height(), 116);
}

// The 10 x 8 room gets two wall cells on the left, right and top and three at the bottom, giving
// 14 x 13. The returned size is that of the room without its margins.
TEST(LoadLayout, ModeOneLaysOutTheRowsOpenRoomWithItsMargins) {
    scoped_room_table table({open_row(3, 10, 8)});
    kit_floor kit;
    layout_size_t size;
    ASSERT_TRUE(kit.floor.load_layout({1, 2, 3, 4}, nullptr, nullptr, 1, 3, &size));
    EXPECT_EQ(size.width, 10);
    EXPECT_EQ(size.height, 8);
    const tavrin::stratum::implement_t& floor = kit.impl();
    ASSERT_EQ(floor.width(), 14);
    ASSERT_EQ(floor.height(), 13);
    const auto& cells = floor.layout_map().cells;
    for (std::int32_t y = 0; y < 13; ++y) {
        for (std::int32_t x = 0; x < 14; ++x) {
            const auto& cell = cells[static_cast<std::size_t>(y * 14 + x)];
            // Inclusive bounds: columns 2 to 11 are the 10 room cells and rows 2 to 9 the 8.
            const bool room = x >= 2 && x <= 11 && y >= 2 && y <= 9;
            ASSERT_EQ(cell.kind(), room ? cell_kind::room : cell_kind::wall) << x << "," << y;
            ASSERT_EQ(cell.room(), room ? 1 : 0);
            ASSERT_EQ(cell.origin(), room ? 1 : -1);
            ASSERT_EQ(cell.floor(), room ? 1 : 0);
        }
    }
    EXPECT_EQ(floor.room_count(), 1);
    // The layout map numbers this room 1, while the floor's queries count rooms from 0. The
    // rectangle's ends are exclusive, so 12 and 10 lie one past the last room cell.
    EXPECT_EQ(floor.room_rect(0), (tavrin::stratum::cell_rect_t{2, 2, 12, 10}));
    EXPECT_TRUE(floor.room_doorways(0).empty());
    EXPECT_TRUE(floor.passages().empty());
    EXPECT_TRUE(floor.doorway_graph().empty());
    const ROGUE::CRogueMap& map = floor.layout_map();
    EXPECT_EQ(map.blocks_across, 1);
    ASSERT_EQ(map.blocks.size(), 1u);
    EXPECT_EQ(map.blocks[0].kind, ROGUE::SBlock::room_block);
    EXPECT_EQ(map.blocks[0].room, 1);
    EXPECT_EQ(map.block_rooms, (std::vector<ROGUE::SRect>{{0, 0, 1, 1}}));
    // Unlike room_rect, this rectangle holds a position and a size, and it spans the whole map,
    // walls included.
    EXPECT_EQ(map.cell_rooms, (std::vector<ROGUE::SRect>{{0, 0, 14, 13}}));
}

TEST(LoadLayout, ModeTwoDrawsTheHeightThenTheWidthFromTheSeeds) {
    // The row's 99 x 99 must not appear in the result: mode two needs the row to exist but draws
    // the size itself.
    scoped_room_table table({open_row(3, 99, 99)});
    // From {1, 2, 3, 4}: 2061 % 11 = 4, then 6175 % 11 = 4 (the second step:
    // t = 2 ^ 4096 = 4098, w = 2061 ^ 4098 ^ 16): 10 + 4 each way.
    kit_floor kit;
    layout_size_t size;
    ASSERT_TRUE(kit.floor.load_layout({1, 2, 3, 4}, nullptr, nullptr, 2, 3, &size));
    EXPECT_EQ(size.width, 14);
    EXPECT_EQ(size.height, 14);
    EXPECT_EQ(kit.impl().width(), 18);
    EXPECT_EQ(kit.impl().height(), 19);
    // A remainder of 11 runs from 0 to 10, so each side stays between 10 and 20 whatever the
    // seeds. The floor adds the same margins as in mode one, 4 across and 5 down.
    for (std::uint32_t seed = 1; seed < 40; ++seed) {
        kit_floor other;
        ASSERT_TRUE(
            other.floor.load_layout({seed, 5, seed * 3u, 9}, nullptr, nullptr, 2, 3, &size));
        EXPECT_GE(size.width, 10);
        EXPECT_LE(size.width, 20);
        EXPECT_GE(size.height, 10);
        EXPECT_LE(size.height, 20);
        EXPECT_EQ(other.impl().width(), size.width + 4);
        EXPECT_EQ(other.impl().height(), size.height + 5);
    }
}

TEST(LoadLayout, AnUnknownIdOrModeGivesThe21By15Room) {
    // The table's only id is 1003. Ids 5 and 7 find no row below 1000 to fall back on, and 1005
    // has no exact match. Modes 3 and -1 fall back although their row exists. The load still
    // succeeds, with 21 + 4 = 25 by 15 + 5 = 20 cells.
    scoped_room_table table({open_row(1003, 10, 8)});
    const struct {
        std::int32_t mode;
        std::uint32_t id;
    } cases[] = {{1, 5}, {1, 1005}, {2, 7}, {3, 1003}, {-1, 1003}};
    for (const auto& c : cases) {
        kit_floor kit;
        layout_size_t size;
        ASSERT_TRUE(kit.floor.load_layout({1, 2, 3, 4}, nullptr, nullptr, c.mode, c.id, &size));
        EXPECT_EQ(size.width, 21) << c.mode << " " << c.id;
        EXPECT_EQ(size.height, 15);
        EXPECT_EQ(kit.impl().width(), 25);
        EXPECT_EQ(kit.impl().height(), 20);
    }
}

TEST(LoadLayout, ModeZeroGeneratesFromTheSeedsAndReportsNoSize) {
    floor_testing::scoped_global_state keep;
    scoped_room_table table({});
    const RandomState128 seeds = {1, 2, 3, 4};
    kit_floor kit;
    // Starting from 7 x 7 shows that the load writes zeros, rather than leaving the caller's value
    // alone.
    layout_size_t size{7, 7};
    ASSERT_TRUE(kit.floor.load_layout(seeds, nullptr, nullptr, 0, 12, &size));
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    ROGUE::CRogueMap expected;
    // The same id and seeds passed straight to the generator must give the same map. The room
    // table is empty, so mode zero cannot depend on it.
    CreateRogueMap(expected, 12, seeds);
    const ROGUE::CRogueMap& map = kit.impl().layout_map();
    EXPECT_EQ(map.width, expected.width);
    EXPECT_EQ(map.cell_rooms, expected.cell_rooms);
    EXPECT_EQ(kit.impl().room_count(), 9);
}

TEST(LoadLayout, ASecondLoadReportsItsSizeButKeepsTheFloor) {
    scoped_room_table table({open_row(3, 10, 8)});
    kit_floor kit;
    ASSERT_TRUE(kit.floor.load_layout({}, nullptr, nullptr, 1, 3));
    layout_size_t size;
    // Mode 4 is unknown, so the size reported is the 21 x 15 fallback even though the call returns
    // false. The size output therefore does not tell whether a floor was loaded; only the return
    // value does.
    EXPECT_FALSE(kit.floor.load_layout({}, nullptr, nullptr, 4, 3, &size));
    EXPECT_EQ(size.width, 21);
    // 14 is the first load's width, 10 + 4.
    EXPECT_EQ(kit.impl().width(), 14);
}

// A negative side is refused even where the margins would make the floor's size positive: 3 x -2
// would come to 7 x 3. The last two rows are refused for being too large.
TEST(OpenRoom, SizesThatMakeNoFloorThrowTheLayoutError) {
    const struct {
        std::int32_t a;
        std::int32_t b;
    } cases[] = {{-10, 3}, {3, -2}, {-4, 0}, {40000, 1}, {8000, 8000}};
    for (const auto& c : cases) {
        testing_support::log_capture log;
        ROGUE::CRogueMap map;
        EXPECT_THROW(tavrin::stratum::make_open_room(map, c.a, c.b), std::domain_error)
            << c.a << " x " << c.b;
        EXPECT_TRUE(log.has("make_open_room: ")) << log.text();
        // The map has to be untouched after the throw, with no half-filled cells left in it.
        EXPECT_TRUE(map.cells.empty());
    }
    // No room cells, but the walls of a floor.
    ROGUE::CRogueMap walls;
    // Zero is the smallest side accepted here: only the margins remain, 4 x 5 = 20 cells.
    tavrin::stratum::make_open_room(walls, 0, 0);
    EXPECT_EQ(walls.width, 4);
    EXPECT_EQ(walls.height, 5);
    EXPECT_EQ(walls.cells.size(), 20u);
}

TEST(OpenRoom, AFailedOpenRoomLeavesTheHolderWithoutAFloor) {
    scoped_room_table table({open_row(3, -10, 8)});
    kit_floor kit;
    // The holder reports the failure by returning false, and the exception from make_open_room
    // does not reach the caller.
    EXPECT_FALSE(kit.floor.load_layout({}, nullptr, nullptr, 1, 3));
    // With no floor there is no implementation, so the test asks the holder directly; kit.impl()
    // would dereference a null pointer here.
    EXPECT_EQ(kit.floor.implementation(), nullptr);
}

}  // namespace
