// The room queries and the radar feed of a built floor.

#include <gtest/gtest.h>

#include <vector>

#include "field/floor/create_rogue_map.h"
#include "kit_floor_util.h"

namespace {

using floor_testing::kit_floor;
using tavrin::stratum::cell_flag;
using tavrin::stratum::cell_rect_t;
using tavrin::stratum::grid_no;

// kTwoRooms: room 0 cells 11, 12, 21, 22 (x 1..2, y 1..2), room 1 cells
// 17, 18, 27, 28, the corridor 13 to 16; width 10, 40 cells.
class TwoRoomsFloor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(kit_.build(floor_testing::kTwoRooms)); }
    // The tests act through the holder, kit_.floor, and use this built floor behind it to read or
    // prepare its state.
    tavrin::stratum::implement_t& floor() { return kit_.impl(); }
    // `i` is y * 10 + x and is not range checked, so it has to be a cell of the floor.
    std::uint8_t flags(grid_no i) {
        return floor().layout_map().cells[static_cast<std::size_t>(i)].flags();
    }
    // The radar lines after the build's.
    std::string painted() { return kit_.radar(1); }
    kit_floor kit_;
};

TEST_F(TwoRoomsFloor, TheRoomOfACellIsMinusOneOutsideRooms) {
    // The last three cells test the range: 39 is the last cell of the floor (a wall), 40 is one
    // past it and -1 is before the first.
    const struct {
        grid_no cell;
        std::int32_t room;
    } cases[] = {{11, 0},  {22, 0},  {17, 1}, {28, 1}, {14, -1} /* passage */, {0, -1} /* wall */,
                 {39, -1}, {40, -1}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(kit_.floor.room_index_of(c.cell), c.room) << c.cell;
        EXPECT_EQ(kit_.floor.room_index_at(c.cell), c.room) << c.cell;
        EXPECT_EQ(kit_.floor.linked_index(c.cell), c.room) << c.cell;
    }
}

TEST_F(TwoRoomsFloor, ARoomFieldPastTheRoomCountIsNoRoom) {
    // Below the cell count, so only the room count tells it apart.
    floor().layout_map().cells[12].set_room(5);
    // The room field is one-based, with 0 for no room, so 5 would mean room 4 on a floor that has
    // only rooms 0 and 1.
    EXPECT_EQ(kit_.floor.room_index_of(12), -1);
    EXPECT_EQ(kit_.floor.room_rect(4), (cell_rect_t{0, 0, 0, 0}));
    EXPECT_TRUE(kit_.floor.room_doorways(4).empty());
}

TEST_F(TwoRoomsFloor, ARoomOutsideTheListHasAZeroRectAndTheOneEmptyDoorwayList) {
    EXPECT_EQ(kit_.floor.room_rect(-1), (cell_rect_t{0, 0, 0, 0}));
    EXPECT_EQ(kit_.floor.room_rect(2), (cell_rect_t{0, 0, 0, 0}));
    // The addresses are compared, not just the contents: each miss returns a reference to the same
    // empty list, even from a floor that was never built.
    const std::vector<grid_no>& none = kit_.floor.room_doorways(-1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(&kit_.floor.room_doorways(-1), &none);
    EXPECT_EQ(&kit_.floor.room_doorways(2), &none);
    tavrin::stratum::floor_t unbuilt;
    EXPECT_EQ(&unbuilt.room_doorways(0), &none);
    EXPECT_EQ(unbuilt.room_index_of(11), -1);
}

TEST_F(TwoRoomsFloor, VisitingMarksTheCellAndRevealsItsSquare) {
    // The build leaves the flag set, so it is cleared here for the visit to show that it sets it.
    floor().set_radar_changed(false);
    kit_.floor.visit_cell({2, 1}, 1);
    EXPECT_EQ(flags(12), cell_flag::visited | cell_flag::area_revealed);
    // Radius 1 around (2, 1) is x 1 to 3 and y 0 to 2. Wall cells such as 1 and 23 are revealed
    // like any other, but only the centre counts as visited.
    for (const grid_no around : {1, 2, 3, 11, 13, 21, 22, 23}) {
        EXPECT_EQ(flags(around), cell_flag::area_revealed) << around;
    }
    EXPECT_EQ(flags(14), 0);
    EXPECT_TRUE(floor().radar_changed());
    // The radar is given inclusive corners, left, top, right and bottom, unlike the half-open room
    // rectangles.
    EXPECT_EQ(painted(), "radar reveal(1, 0, 3, 2)\n");
}

TEST_F(TwoRoomsFloor, ARepeatedVisitLeavesTheChangedFlagClear) {
    kit_.floor.visit_cell({1, 1}, 0);
    floor().set_radar_changed(false);
    kit_.floor.visit_cell({1, 1}, 0);
    EXPECT_FALSE(floor().radar_changed());
    // Only the visited cell is compared: a wider square around a known cell
    // changes no flag that counts.
    kit_.floor.visit_cell({1, 1}, 1);
    EXPECT_FALSE(floor().radar_changed());
    // Cell 2 is (2, 0). It was revealed by the wider visit although the changed flag stayed clear,
    // so the flag does not report every new bit.
    EXPECT_EQ(flags(2), cell_flag::area_revealed);
}

TEST_F(TwoRoomsFloor, ACellOutsideTheFloorIsNotVisited) {
    floor().set_radar_changed(false);
    // The coordinates must be checked before they become an index: {10, 0} would give 10 and {-1,
    // 1} would give 9, both valid cells on other rows. The radius of 3 would reach into the floor,
    // but a centre outside it reveals nothing.
    kit_.floor.visit_cell({10, 0}, 3);
    kit_.floor.visit_cell({-1, 1}, 3);
    EXPECT_FALSE(floor().radar_changed());
    EXPECT_EQ(painted(), "");
}

TEST_F(TwoRoomsFloor, VisitingCellsRevealsEachAloneThenRepaintsOnce) {
    floor().set_radar_changed(false);
    kit_.floor.visit_cells(std::vector<grid_no>{});
    EXPECT_EQ(painted(), "");
    // The bad indices -1 and 40 are skipped without ending the walk. 13 and 14 become (3, 1) and
    // (4, 1), each revealed as a square of one cell, with a single repaint after the last.
    kit_.floor.visit_cells(std::vector<grid_no>{13, -1, 14, 40});
    EXPECT_EQ(painted(), "radar reveal(3, 1, 3, 1)\nradar reveal(4, 1, 4, 1)\nradar repaint\n");
    EXPECT_EQ(flags(13), cell_flag::visited | cell_flag::area_revealed);
    EXPECT_EQ(flags(14), cell_flag::visited | cell_flag::area_revealed);
    EXPECT_TRUE(floor().radar_changed());
    // One cell is a visit of radius 0, without the repaint.
    const std::size_t before = kit_.recorder.lines.size();
    kit_.floor.visit_cells(std::vector<grid_no>{15});
    EXPECT_EQ(kit_.radar(before), "radar reveal(5, 1, 5, 1)\n");
}

TEST_F(TwoRoomsFloor, EnteringARoomRevealsItOnce) {
    floor().set_radar_changed(false);
    kit_.floor.enter_room(0);
    // The room is already the current one, so this call sends no second reveal.
    kit_.floor.enter_room(0);
    // The room's half-open rectangle {1, 1, 3, 3} reaches the radar as the inclusive corners 1, 1,
    // 2, 2.
    EXPECT_EQ(painted(), "radar reveal(1, 1, 2, 2)\n");
    EXPECT_EQ(floor().current_room(), 0);
    EXPECT_TRUE(floor().radar_changed());
    for (const grid_no cell : {11, 12, 21, 22}) {
        // Entering reveals the room's cells but marks none of them as visited.
        EXPECT_EQ(flags(cell), cell_flag::area_revealed) << cell;
    }
    // The doorway cell 13 belongs to the corridor, so it stays hidden.
    EXPECT_EQ(flags(13), 0);

    // Leaving for no room reveals nothing; coming back reveals again, and
    // changes nothing the second time.
    floor().set_radar_changed(false);
    kit_.floor.enter_room(-1);
    EXPECT_EQ(floor().current_room(), -1);
    kit_.floor.enter_room(0);
    // The radar line and the changed flag are separate: coming back sends the reveal again, though
    // the cells already have their bits and the flag stays clear.
    EXPECT_EQ(painted(), "radar reveal(1, 1, 2, 2)\nradar reveal(1, 1, 2, 2)\n");
    EXPECT_FALSE(floor().radar_changed());
    // A room outside the list becomes the current room, revealing nothing.
    kit_.floor.enter_room(7);
    EXPECT_EQ(floor().current_room(), 7);
    EXPECT_EQ(painted(), "radar reveal(1, 1, 2, 2)\nradar reveal(1, 1, 2, 2)\n");
}

TEST_F(TwoRoomsFloor, ResettingTheRadarClearsEveryBitAndSetsTheFlag) {
    // The visit, the room and the whole-map reveal each leave their own marks, and the snapshot is
    // filled by hand, so that the reset has something of each kind to clear.
    kit_.floor.visit_cell({1, 1}, 2);
    kit_.floor.enter_room(1);
    kit_.floor.reveal_floor_map();
    floor().radar_snapshot() = {1, 2, 3};
    floor().set_radar_changed(false);
    const std::size_t before = kit_.recorder.lines.size();
    kit_.floor.reset_radar();
    EXPECT_EQ(kit_.radar(before), "radar clear\n");
    for (const auto& cell : floor().layout_map().cells) {
        ASSERT_EQ(cell.flags(), 0);
    }
    EXPECT_TRUE(floor().radar_changed());
    EXPECT_TRUE(floor().radar_snapshot().empty());
    EXPECT_EQ(floor().current_room(), -1);
    // The current room was cleared: entering it again reveals it.
    kit_.floor.enter_room(1);
    // Had the reset kept room 1 as the current room, entering it would have done nothing and cell
    // 17 would still be 0.
    EXPECT_EQ(flags(17), cell_flag::area_revealed);
}

TEST_F(TwoRoomsFloor, RevealingTheMapMarksEveryCellAndRepaints) {
    floor().set_radar_changed(false);
    kit_.floor.reveal_floor_map();
    for (const auto& cell : floor().layout_map().cells) {
        // The comparison is exact: each cell, walls included, has the whole-map bit and no visited
        // or area bit.
        ASSERT_EQ(cell.flags(), cell_flag::map_revealed);
    }
    EXPECT_EQ(painted(), "radar repaint\n");
    EXPECT_TRUE(floor().radar_changed());
    floor().set_radar_changed(false);
    kit_.floor.reveal_floor_map();
    // A second reveal finds the bit already on each cell, so it does not count as a change.
    EXPECT_FALSE(floor().radar_changed());
}

TEST_F(TwoRoomsFloor, ConcealingTheMapTakesOnlyTheWholeMapBitAndRepaints) {
    // The visit gives cell 11 bits of its own before the whole-map bit goes on top, so the end of
    // the test can tell taking one bit from clearing them all.
    kit_.floor.visit_cell({1, 1}, 0);
    kit_.floor.reveal_floor_map();
    floor().set_radar_changed(false);
    const std::size_t before = kit_.recorder.lines.size();
    kit_.floor.conceal_floor_map();
    EXPECT_EQ(kit_.radar(before), "radar repaint\n");
    EXPECT_TRUE(floor().radar_changed());
    for (const auto& cell : floor().layout_map().cells) {
        ASSERT_EQ(cell.flags() & cell_flag::map_revealed, 0);
    }
    // The visited cell keeps its own bits.
    EXPECT_NE(flags(11) & cell_flag::visited, 0);
    // Nothing left to take: no change.
    floor().set_radar_changed(false);
    kit_.floor.conceal_floor_map();
    EXPECT_FALSE(floor().radar_changed());
}

TEST(FloorQueries, AGeneratedFloorsWallsArePartOfNoRoom) {
    kit_floor kit;
    const RandomState128 seeds = {1, 2, 3, 4};
    ASSERT_TRUE(kit.floor.build(seeds, nullptr, nullptr,
                                [seeds](ROGUE::CRogueMap& map) { CreateRogueMap(map, 0, seeds); }));
    const auto& cells = kit.impl().layout_map().cells;
    // A generated wall has 0 in its room field, which must be read as no room and not as room 0.
    ASSERT_EQ(cells[0].room(), 0);
    EXPECT_EQ(kit.floor.room_index_of(0), -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t room = kit.floor.room_index_of(static_cast<grid_no>(i));
        // The cell's kind decides first. Only a room cell has a room, its field less one; any
        // other kind gives -1 whatever its field holds.
        ASSERT_EQ(room,
                  cells[i].kind() == tavrin::stratum::cell_kind::room ? cells[i].room() - 1 : -1)
            << i;
    }
}

// Nothing has been built, so each call must return before it reaches for the missing floor. The
// calls without an EXPECT pass simply by returning.
TEST(FloorQueries, WithoutAFloorTheFeedDoesNothing) {
    tavrin::stratum::floor_t floor;
    floor.visit_cell({0, 0}, 1);
    floor.visit_cells(std::vector<grid_no>{0, 1});
    floor.enter_room(0);
    floor.reset_radar();
    floor.reveal_floor_map();
    floor.dump_grid();
    // restore_layout has no built floor to restore into and reports that with false.
    EXPECT_FALSE(floor.restore_layout({}));
    EXPECT_EQ(floor.room_rect(0), (cell_rect_t{0, 0, 0, 0}));
}

}  // namespace
