// The packed cell records and the outside cell.

#include "field/floor/cell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "floor_test_util.h"

namespace {

using floor_testing::scoped_floor_size;
using tavrin::stratum::cell_t;

// The first three fields are signed 32-bit words at bytes 0, 4 and 8, so room -2 appears as FE FF
// FF FF. Floor and flags take one byte each at 12 and 13. The array names 14 values and the
// language zeroes the other 11, so the comparison also requires make to leave bytes 14 to 24 at
// zero.
TEST(GridCell, FieldsArePackedLittleEndianIn25Bytes) {
    cell_t cell = cell_t::make(0x01020304, 3, -2, 1, 5);
    const unsigned char expected[25] = {4, 3, 2, 1, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 5};
    EXPECT_EQ(std::memcmp(cell.bytes, expected, sizeof expected), 0);
    EXPECT_EQ(cell.origin(), 0x01020304);
    EXPECT_EQ(cell.kind(), tavrin::stratum::cell_kind::room);
    EXPECT_EQ(cell.room(), -2);
    EXPECT_EQ(cell.floor(), 1);
    EXPECT_EQ(cell.flags(), 5);
    // The flags still read 5 afterwards because the map_revealed bit is already among the bits of
    // 5.
    cell.set_flags(cell.flags() | tavrin::stratum::cell_flag::map_revealed);
    cell.set_room(7);
    EXPECT_EQ(cell.flags(), 5);
    EXPECT_EQ(cell.room(), 7);
    // Byte 8 is the lowest byte of the room word, so a room of 7 shows there directly.
    EXPECT_EQ(cell.bytes[8], 7);
}

TEST(GridCell, FreshCellsAreWallsAndTheOutsideCellIsInNoRoom) {
    const cell_t& fresh = tavrin::stratum::fresh_cell;
    EXPECT_EQ(fresh.origin(), -1);
    EXPECT_EQ(fresh.kind(), tavrin::stratum::cell_kind::wall);
    EXPECT_EQ(fresh.room(), 0);
    const cell_t& outside = tavrin::stratum::outside_cell;
    EXPECT_EQ(outside.origin(), -1);
    EXPECT_EQ(outside.kind(), tavrin::stratum::cell_kind::wall);
    EXPECT_EQ(outside.room(), -1);
    // Bytes 12 to 24 hold the floor, the flags and the tail, all zero in both constants.
    for (std::size_t i = 12; i < 25; ++i) {
        EXPECT_EQ(fresh.bytes[i], 0) << i;
        EXPECT_EQ(outside.bytes[i], 0) << i;
    }
    // The same bytes as the record that the lookups give outside the floor.
    EXPECT_EQ(std::memcmp(outside.bytes, tavrin::stratum::default_cell_record().bytes, 25), 0);
}

TEST(GridCell, IndexesOutsideTheFloorGiveTheOutsideCell) {
    scoped_floor_size size(3, 2);
    std::vector<cell_t> cells(6, tavrin::stratum::fresh_cell);
    cells[5].set_origin(9);
    // Addresses are compared, not contents: a lookup must hand back the element itself, or the one
    // shared outside cell.
    EXPECT_EQ(&tavrin::stratum::cell_at(cells, 5), &cells[5]);
    EXPECT_EQ(&tavrin::stratum::cell_at(cells, -1), &tavrin::stratum::outside_cell);
    EXPECT_EQ(&tavrin::stratum::cell_at(cells, 6), &tavrin::stratum::outside_cell);
    // Fewer records than the floor's cells: the missing ones are outside.
    EXPECT_EQ(&tavrin::stratum::cell_at(std::span(cells).first(4), 5),
              &tavrin::stratum::outside_cell);
    EXPECT_EQ(&tavrin::stratum::cell_record_at(cells, {2, 1}), &cells[5]);
    // Plain arithmetic would turn (3, 0) into index 3, a real cell of the next row, so x has to be
    // checked against the width by itself.
    EXPECT_EQ(&tavrin::stratum::cell_record_at(cells, {3, 0}), &tavrin::stratum::outside_cell);
}

}  // namespace
