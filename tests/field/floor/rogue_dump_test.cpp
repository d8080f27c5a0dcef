// The block map's text and the cell grid's text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "field/floor/create_rogue_map.h"
#include "field/floor/grid_dump.h"
#include "rogue_test_util.h"
#include "support/log_capture.h"

namespace {

using floor_testing::block_at;
using floor_testing::block_map;
using floor_testing::scoped_global_state;
using ROGUE::SBlock;
using Lines = std::vector<std::string>;

const std::string kRule(33, '-');

// The line of a block row, its six-character pieces in order.
std::string cat(std::initializer_list<const char*> pieces) {
    std::string line;
    for (const char* piece : pieces) {
        line += piece;
    }
    return line;
}

TEST(RogueDump, SixCharactersPerBlockWithRoomsLinksAndCorners) {
    // Room 1 is 2 x 2 at (0, 0); (2, 0) a passage below which (2, 1) is
    // empty; (0, 2) and (1, 2) passages; (2, 2) empty.
    ROGUE::CRogueMap map = block_map({"11P", "11E", "PPE"});
    map.SetWalls();
    block_at(map, 1, 0).sides[ROGUE::side_right] = SBlock::passage;  // towards (2, 0), both open
    block_at(map, 2, 0).sides[ROGUE::side_left] = SBlock::room_block;
    block_at(map, 0, 1).sides[ROGUE::side_bottom] = SBlock::passage;  // only this side open
    block_at(map, 0, 2).sides[ROGUE::side_top] = SBlock::closed;
    block_at(map, 1, 1).sides[ROGUE::side_bottom] = SBlock::closed;  // only the lower side open
    block_at(map, 1, 2).sides[ROGUE::side_top] = SBlock::linked;
    block_at(map, 0, 2).sides[ROGUE::side_right] = SBlock::closed;  // only the right one open
    block_at(map, 1, 2).sides[ROGUE::side_left] = SBlock::passage;
    // (1, 2) opens only towards (1, 1), which does not open back: two
    // groups.
    EXPECT_EQ(
        map.DumpLines(),
        (Lines{kRule, "room: 1", "rink: 2", "", cat({"001", "001", "001", "---", "-+-", "   "}),
               cat({"001", "001", "001", "   ", "   ", "   "}),
               cat({"001", "001", "001", "   ", "   ", "   "}),
               cat({" ' ", "   ", " , ", "   ", "   ", "   "}),
               cat({"-+-", "  -", "-+-", "   ", "   ", "   "}), std::string(18, ' '), "", kRule}));
    // One side open from the left block only.
    block_at(map, 1, 2).sides[ROGUE::side_left] = SBlock::closed;
    block_at(map, 0, 2).sides[ROGUE::side_right] = SBlock::passage;
    EXPECT_EQ(map.DumpLines()[8], cat({"-+-", "-  ", "-+-", "   ", "   ", "   "}));
    // Unassigned blocks show as backslashes.
    block_at(map, 2, 2).kind = SBlock::unassigned;
    EXPECT_EQ(map.DumpLines()[8].substr(12, 3), "\\\\\\");
}

}  // namespace

TEST(RogueDump, OneBlockOneRoomReportsOneRoomAndOneGroup) {
    scoped_global_state keep;
    ROGUE::SLayout row = ROGUE::kBuiltInLayout;
    row.blocks_across = row.blocks_down = 1;
    row.min_rooms = row.max_rooms = 1;
    ROGUE::CRogueMap map;
    CreateRogueMap(map, row, {9, 8, 7, 6});
    testing_support::log_capture log;
    map.Dump();
    EXPECT_EQ(log.text(),
              kRule + "\r\nroom: 1\r\nrink: 1\r\n\r\n001   \r\n      \r\n\r\n" + kRule + "\r\n");
}

TEST(RogueDump, NothingWithoutBlocks) {
    ROGUE::CRogueMap map;
    EXPECT_TRUE(map.DumpLines().empty());
    testing_support::log_capture log;
    map.Dump();
    EXPECT_EQ(log.text(), "");
}

TEST(GridDump, WallsPassagesRoomIndexesAndCellsNobodyStandsOn) {
    using tavrin::stratum::cell_kind;
    using tavrin::stratum::cell_t;
    const cell_t wall = tavrin::stratum::fresh_cell;
    const cell_t passage = cell_t::make(0, cell_kind::passage, -1, 1);
    const cell_t room1 = cell_t::make(0, cell_kind::room, 1, 1);
    const cell_t room12 = cell_t::make(0, cell_kind::room, 12, 1);
    const cell_t blocked = cell_t::make(0, cell_kind::room, 1, 0);
    const std::vector<cell_t> cells = {wall, passage, room1, room12, blocked, wall};
    EXPECT_EQ(tavrin::stratum::grid_dump_lines(cells, 3, 2),
              (Lines{"grid        (3,2)", "        # 0", "        11X#"}));
    // Cells missing from the list show as walls.
    EXPECT_EQ(tavrin::stratum::grid_dump_lines(std::span(cells).first(2), 2, 2),
              (Lines{"grid        (2,2)", "        # ", "        ##"}));
}
