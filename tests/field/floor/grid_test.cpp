// Cells, indexes, floor points and world positions on the current floor.

#include "field/floor/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "field/floor/cell.h"
#include "floor_test_util.h"

namespace grid_test {

namespace {

using floor_testing::same_float;
using floor_testing::scoped_floor_size;
using tavrin::stratum::cell_pos_t;
using tavrin::stratum::point_t;

// The integer mark for a coordinate that is not set. Its float counterpart is NaN, and conversions
// between cells and points translate one into the other for each coordinate separately.
constexpr std::int32_t kUnset = tavrin::unset_coordinate_v<std::int32_t>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Indexes run row by row, y * width + x: (20, 14) gives 14 * 21 + 20 = 314, the last of 315 cells.
// (21, 0) must give -1, since the bare formula would yield 21, the index of (0, 1).
TEST(GridIndex, CellsInsideTheFloorHaveTheirIndexAndOthersNone) {
    scoped_floor_size size(21, 15);
    const struct {
        cell_pos_t cell;
        tavrin::stratum::grid_no index;
    } cases[] = {
        {{0, 0}, 0},   {{20, 14}, 314}, {{20, 0}, 20},          {{0, 1}, 21},      {{21, 0}, -1},
        {{-1, 0}, -1}, {{0, 15}, -1},   {{kUnset, kUnset}, -1}, {{3, kUnset}, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::stratum::cell_index(c.cell), c.index) << testing::PrintToString(c.cell);
        EXPECT_EQ(tavrin::stratum::cell_index(c.cell.x, c.cell.y), c.index);
    }
}

// The inverse splits an index by the width: 22 = 1 * 21 + 1 is (1, 1). Since 21 * 15 = 315 is the
// first index past the end, it sets both coordinates to unset, as -1 does.
TEST(GridIndex, IndexesBackToCellsAndPastTheEndToUnset) {
    scoped_floor_size size(21, 15);
    EXPECT_EQ(tavrin::stratum::index_to_cell(314), (cell_pos_t{20, 14}));
    EXPECT_EQ(tavrin::stratum::index_to_cell(22), (cell_pos_t{1, 1}));
    EXPECT_EQ(tavrin::stratum::index_to_cell(315), (cell_pos_t{kUnset, kUnset}));
    EXPECT_EQ(tavrin::stratum::index_to_cell(-1), (cell_pos_t{kUnset, kUnset}));
}

// No floor size is set because rounding does not depend on one: (3.5, -1.5) becomes (4, -2)
// without any clamping. Each coordinate is converted by itself, so a NaN x leaves y = 3.4 to round
// to 3.
TEST(GridPoint, PointsRoundToCellsWithTiesToEven) {
    const struct {
        point_t point;
        cell_pos_t cell;
    } cases[] = {
        {{2.5f, -0.5f}, {2, 0}},           {{3.5f, -1.5f}, {4, -2}},
        {{kNaN, 3.4f}, {kUnset, 3}},       {{2.4999998f, 0.5f}, {2, 0}},
        {{3e9f, -3e9f}, {kUnset, kUnset}},  // outside the 32-bit range: no cell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::stratum::point_to_cell(c.point), c.cell)
            << c.point.x << ", " << c.point.y;
    }
}

// Only the unset mark becomes NaN. A coordinate such as -7, outside any floor, is kept as a plain
// number.
TEST(GridPoint, CellsConvertToPointsUnsetToNaN) {
    const point_t p = tavrin::stratum::cell_to_point({kUnset, -7});
    EXPECT_TRUE(std::isnan(p.x));
    EXPECT_EQ(p.y, -7.0f);
    // The float form's unset value is the quiet NaN 0x7FC00000.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(tavrin::unset_coordinate_v<float>), 0x7FC00000u);
}

TEST(GridPoint, PointIndexRoundsFirst) {
    scoped_floor_size size(21, 15);
    // 20.4 rounds to 20 and the tie 13.5 to the even 14, so the index is 14 * 21 + 20 = 314.
    EXPECT_EQ(tavrin::stratum::point_index({20.4f, 13.5f}), 314);
    EXPECT_EQ(tavrin::stratum::point_index({20.5f, 0.0f}), 20);  // 20.5 -> 20
    // -0.6 rounds to -1, which is off the floor; -0.5 would have rounded to 0 and stayed on it.
    EXPECT_EQ(tavrin::stratum::point_index({-0.6f, 0.0f}), -1);
    EXPECT_EQ(tavrin::stratum::point_index({kNaN, 0.0f}), -1);
}

// The centre lies midway between the first and the last cell, and the last cell is the end minus
// one: {3, 4, 5, 6} gives (3 + 4) / 2 = 3.5 and (4 + 5) / 2 = 4.5. In the last row the end
// 0x80000001 minus one is 0x80000000, and x comes out as NaN while y is still computed.
TEST(GridRect, CentresOfRectanglesWithExclusiveEnds) {
    const struct {
        tavrin::stratum::cell_rect_t rect;
        point_t centre;
    } cases[] = {
        {{3, 4, 5, 6}, {3.5f, 4.5f}},
        {{3, 4, 4, 5}, {3.0f, 4.0f}},
        {{0, 0, 21, 15}, {10.0f, 7.0f}},
        {{kUnset, 2, 4, 3}, {kNaN, 2.0f}},
        {{1, 2, static_cast<std::int32_t>(0x80000001u), 3}, {kNaN, 2.0f}},
    };
    for (const auto& c : cases) {
        const point_t got = tavrin::stratum::rect_center(c.rect);
        // NaN never equals itself, so a plain comparison would fail on the rows that expect it.
        EXPECT_TRUE(same_float(got.x, c.centre.x) && same_float(got.y, c.centre.y))
            << got.x << ", " << got.y;
    }
}

// The result is the average of the two centres, not the centre of a box around both: x is (3.5 +
// 7) / 2 = 5.25 and y is (4.5 + 4) / 2 = 4.25.
TEST(GridRect, MidpointOfTwoRectangles) {
    const tavrin::stratum::cell_rect_t a{3, 4, 5, 6};  // centre (3.5, 4.5)
    const tavrin::stratum::cell_rect_t b{7, 4, 8, 5};  // centre (7, 4)
    EXPECT_EQ(tavrin::stratum::rects_midpoint(a, a), (point_t{3.5f, 4.5f}));
    EXPECT_EQ(tavrin::stratum::rects_midpoint(a, b), (point_t{5.25f, 4.25f}));
    const tavrin::stratum::cell_rect_t c{3, 0, 5, 1};  // centre (3.5, 0): x equal
    EXPECT_EQ(tavrin::stratum::rects_midpoint(a, c), (point_t{3.5f, 2.25f}));
}

// x is (cell x - width / 2) * 5, so column 0 lies at (0 - 10.5) * 5 = -52.5. z runs against grid y
// and is flipped first: row 0 gives ((14 - 0) - 7.5) * 5 = 32.5.
TEST(GridWorld, CellsMapToWorldPositionsFiveUnitsApart) {
    scoped_floor_size size(21, 15);
    const struct {
        cell_pos_t cell;
        D3DXVECTOR3 world;
    } cases[] = {
        {{0, 0}, {-52.5f, 0.0f, 32.5f}},
        {{20, 14}, {47.5f, 0.0f, -37.5f}},
        {{10, 7}, {-2.5f, 0.0f, -2.5f}},
    };
    for (const auto& c : cases) {
        const D3DXVECTOR3 got = tavrin::stratum::cell_position(c.cell);
        EXPECT_EQ(got.x, c.world.x);
        EXPECT_EQ(got.y, c.world.y);
        EXPECT_EQ(got.z, c.world.z);
        // The other two routes to a position, by cell and by index, have to land on the same spot.
        EXPECT_EQ(tavrin::stratum::cell_to_world(c.cell).x, got.x);
        EXPECT_EQ(tavrin::stratum::index_position(tavrin::stratum::cell_index(c.cell)).z, got.z);
    }
}

TEST(GridWorld, WorldToGridUndoesGridToWorld) {
    // Whole and half coordinates on a floor of 10 stay exact in float through both conversions, so
    // equality can be required. With flip, v is mirrored to 9 - v before scaling, which is why 0
    // maps to 20 and 9 to -25.
    for (const float v : {0.0f, 3.0f, 9.0f, 2.5f}) {
        for (const bool flip : {false, true}) {
            const float world = tavrin::stratum::grid_to_world(v, 10, flip);
            EXPECT_EQ(tavrin::stratum::world_to_grid(world, 10, flip), v) << v << " " << flip;
        }
    }
    // A floor 10 cells wide and high: x 0 -> -25, x 9 -> 20; y 0 -> 20, y 9 -> -25.
    EXPECT_EQ(tavrin::stratum::grid_to_world(0.0f, 10, false), -25.0f);
    EXPECT_EQ(tavrin::stratum::grid_to_world(9.0f, 10, false), 20.0f);
    EXPECT_EQ(tavrin::stratum::grid_to_world(0.0f, 10, true), 20.0f);
    EXPECT_EQ(tavrin::stratum::grid_to_world(9.0f, 10, true), -25.0f);
    EXPECT_TRUE(std::isnan(tavrin::stratum::world_to_grid(kNaN, 10, true)));
}

TEST(GridWorld, UnsetAndOutsideGiveNaNAndHeightsStayOrFallToZero) {
    scoped_floor_size size(21, 15);
    // Index 315 is the first past a 21 x 15 floor. Its x and z are NaN, but the height stays 0, so
    // testing y does not reveal a missing position.
    const D3DXVECTOR3 outside = tavrin::stratum::index_position(315);
    EXPECT_TRUE(std::isnan(outside.x));
    EXPECT_EQ(outside.y, 0.0f);
    EXPECT_TRUE(std::isnan(outside.z));
    EXPECT_EQ(tavrin::stratum::point_position_at({0.0f, 0.0f}, 2.0f).y, 2.0f);
    // A NaN height is replaced by 0, whereas a NaN in the floor coordinates is kept.
    EXPECT_EQ(tavrin::stratum::point_position_at({0.0f, 0.0f}, kNaN).y, 0.0f);
    const D3DXVECTOR3 centre = tavrin::stratum::rect_center_position({3, 4, 5, 6});
    EXPECT_EQ(centre.x, (3.5f - 10.5f) * 5.0f);
    EXPECT_EQ(centre.z, ((14.0f - 4.5f) - 7.5f) * 5.0f);
}

}  // namespace

}  // namespace grid_test
