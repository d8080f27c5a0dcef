// The offsets of a range row for a facing and over all facings: turned and
// mirrored facing lists, the in-line subset and the union cache.

#include <gtest/gtest.h>

#include <cstdint>

#include "battle/rules/range/range_offsets.h"
#include "range_printers.h"

namespace {

using namespace tavrin::battle::logic;

rangeinf_t directional_row(std::int32_t size, std::uint32_t option, offset_list_t north,
                           offset_list_t north_east) {
    rangeinf_t row;
    row.size = size;
    row.option = option;
    row.offsets = make_offsets(true);
    (*row.offsets->directional)[0] = std::move(north);
    (*row.offsets->directional)[1] = std::move(north_east);
    return row;
}

offset_list_t facing_list(rangeinf_t& row, std::int32_t index, std::int32_t facing) {
    offset_list_t out;
    area_offsets(out, &row, index, facing);
    return out;
}

TEST(RangeOffsets, EvenFacingsTurnTheNorthShapeOntoTheFootprint) {
    rangeinf_t row = directional_row(2, 0, {{0, -1}}, {{2, -1}});
    EXPECT_EQ(facing_list(row, 0, 0), (offset_list_t{{0, -1}}));
    EXPECT_EQ(facing_list(row, 0, 2), (offset_list_t{{2, 0}}));
    EXPECT_EQ(facing_list(row, 0, 4), (offset_list_t{{1, 2}}));
    EXPECT_EQ(facing_list(row, 0, 6), (offset_list_t{{-1, 1}}));
    EXPECT_EQ(facing_list(row, 0, 3), (offset_list_t{{2, 2}}));
    // The made lists stay in the row.
    EXPECT_EQ((*row.offsets->directional)[4], (offset_list_t{{1, 2}}));
}

TEST(RangeOffsets, Bit17MirrorsTheNorthEastShapeForOddFacings) {
    rangeinf_t row = directional_row(1, 0x20000, {{0, -1}}, {{1, -1}, {2, -1}});
    EXPECT_EQ(facing_list(row, 0, 3), (offset_list_t{{1, 1}, {2, 1}}));
    EXPECT_EQ(facing_list(row, 0, 5), (offset_list_t{{-1, 1}, {-2, 1}}));
    EXPECT_EQ(facing_list(row, 0, 7), (offset_list_t{{-1, -1}, {-2, -1}}));
    // Without bit 17 facing 3 is facing 1 turned once.
    rangeinf_t turned = directional_row(1, 0, {{0, -1}}, {{1, -1}, {2, -1}});
    EXPECT_EQ(facing_list(turned, 0, 3), (offset_list_t{{1, 1}, {1, 2}}));
}

TEST(RangeOffsets, TheInLineSubsetKeepsTheEightLines) {
    rangeinf_t row = directional_row(1, 0, {{0, -1}, {1, -2}, {-3, -3}}, {{1, -1}});
    EXPECT_EQ(facing_list(row, 1, 0), (offset_list_t{{0, -1}, {-3, -3}}));
    ASSERT_NE(row.line_offsets, nullptr);
    EXPECT_EQ(facing_list(row, 0, 0), (offset_list_t{{0, -1}, {1, -2}, {-3, -3}}));

    rangeinf_t plain;
    plain.size = 1;
    plain.offsets = make_offsets(false);
    plain.offsets->lists[0] = {{1, 2}, {3, 4}};
    plain.offsets->lists[1] = plain.offsets->lists[0];
    // Emptied by the filter: the no-cell marker, reported as no offsets.
    EXPECT_EQ(facing_list(plain, 1, 5), (offset_list_t{no_cell_offset}));
    EXPECT_TRUE(all_direction_offsets(&plain, 1).empty());
    EXPECT_EQ(all_direction_offsets(&plain, 0), (offset_list_t{{1, 2}, {3, 4}}));
}

TEST(RangeOffsets, TheUnionOverAllFacingsIsSortedByRows) {
    rangeinf_t row = directional_row(1, 0, {{0, -1}}, {{1, -1}});
    EXPECT_EQ(
        all_direction_offsets(&row, 0),
        (offset_list_t{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}));
    EXPECT_EQ(row.offsets->lists[0].size(), 8u);
    rangeinf_t empty = directional_row(1, 0, {}, {});
    EXPECT_TRUE(all_direction_offsets(&empty, 0).empty());
    EXPECT_EQ(empty.offsets->lists[0], (offset_list_t{no_cell_offset}));
}

// Offsets of any value, the unset marker among them, turn and mirror with
// 32-bit wrap-around: the marker turned half-way round is itself again.
TEST(RangeOffsets, ExtremeOffsetsWrapWhenTurned) {
    const std::int32_t low = unset_coordinate;
    rangeinf_t turned = directional_row(1, 0, {{low, 5}}, {{low, low}});
    EXPECT_EQ(facing_list(turned, 0, 2), (offset_list_t{{-5, low}}));
    EXPECT_EQ(facing_list(turned, 0, 4), (offset_list_t{{low, -5}}));
    rangeinf_t mirrored = directional_row(2, 0x20000, {{0, -1}}, {{low, 1}});
    // (s - 1) - x with s = 2: 1 - 0x80000000 wraps to 0x80000001.
    EXPECT_EQ(facing_list(mirrored, 0, 7), (offset_list_t{{low + 1, 1}}));
}

TEST(RangeOffsets, NoRowOrAFacingAboveEightGivesNothing) {
    offset_list_t out;
    area_offsets(out, nullptr, 0, 0);
    rangeinf_t row = directional_row(1, 0, {{0, -1}}, {{1, -1}});
    area_offsets(out, &row, 0, 9);
    area_offsets(out, &row, 2, 0);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(all_direction_offsets(nullptr, 0).empty());
}

}  // namespace
