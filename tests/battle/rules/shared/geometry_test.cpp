// Distances and adjacency of cells and footprints. Expected values are
// worked out by hand from the corner-cell formulas.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/shared/grid_geometry.h"

namespace battle_geometry_test {

namespace {

using tavrin::battle::cell_pos_t;
using tavrin::battle::cell_rect_t;
namespace battle = tavrin::battle;
namespace logic = tavrin::battle::logic;

// The extreme coordinates drive the wrap and parked-footprint cases below, where a plain 32-bit
// difference or width would overflow.
constexpr std::int32_t int_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int_max = std::numeric_limits<std::int32_t>::max();

// Rectangles are half-open, so one cell ends at x + 1 and y + 1. Neither coordinate may be
// int_max, because that addition would overflow.
cell_rect_t cell_at(std::int32_t x, std::int32_t y) {
    return {x, y, x + 1, y + 1};
}

// The corner cells of a rectangle lie at its low ends and at its high ends minus one. For (4, 1)
// against {0, 0, 3, 3} the corner columns and rows are 0 and 2, so the nearest corner is 2 away in
// x and 1 in y: Chebyshev 2, taxicab 3.
TEST(FootprintGeometry, PointRectDistanceMeasuresToTheNearestCorner) {
    struct case_t {
        cell_pos_t p;
        cell_rect_t r;
        std::int32_t chebyshev;
        std::int32_t taxicab;
    };
    const case_t cases[] = {
        {{5, 5}, {5, 5, 6, 6}, 0, 0},
        {{7, 6}, {5, 5, 6, 6}, 2, 3},
        // Inside a footprint above 2 x 2 the nearest corner counts, not 0.
        {{1, 1}, {0, 0, 3, 3}, 1, 2},
        {{0, 0}, {0, 0, 3, 3}, 0, 0},
        {{4, 1}, {0, 0, 3, 3}, 2, 3},
        {{1, 0}, {0, 0, 2, 2}, 0, 0},
        {{-3, 9}, {0, 0, 2, 2}, 8, 11},
    };
    for (const case_t& c : cases) {
        // The trace names the failing row, since all rows share the same two assertions.
        SCOPED_TRACE(testing::PrintToString(c.p) + " " + testing::PrintToString(c.r));
        EXPECT_EQ(battle::point_rect_distance(c.p.x, c.p.y, c.r), c.chebyshev);
        EXPECT_EQ(battle::taxicab_rect_distance(c.p.x, c.p.y, c.r), c.taxicab);
    }
}

// The result is the Chebyshev distance between the closest pair of corner cells. {0, 0, 5, 5} has
// corners at 0 and 4, {1, 1, 4, 4} at 1 and 3, which leaves a gap of 1 on each axis although one
// contains the other. The mixed-size pair appears in both orders to pin symmetry.
TEST(FootprintGeometry, FootprintDistanceTakesOneCellAndCornerCases) {
    struct case_t {
        cell_rect_t a;
        cell_rect_t b;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {cell_at(0, 0), cell_at(3, -2), 3},
        {cell_at(4, 0), {0, 0, 3, 3}, 2},
        {{0, 0, 3, 3}, cell_at(4, 0), 2},
        {{0, 0, 2, 2}, {3, 3, 5, 5}, 2},
        // Overlapping large footprints still measure corner to corner.
        {{0, 0, 5, 5}, {1, 1, 4, 4}, 1},
        {{0, 0, 2, 2}, {0, 0, 2, 2}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        EXPECT_EQ(battle::footprint_distance(c.a, c.b), c.expected);
    }
}

TEST(FootprintGeometry, PointFootprintDistance) {
    // The footprint comes first here and the point second, the reverse of point_rect_distance. The
    // offsets are 3 and 2, and the larger counts.
    EXPECT_EQ(battle::point_footprint_distance(cell_at(2, 2), {5, 0}), 3);
    // The centre of a 3 x 3 footprint is one step from its corners, while in a 2 x 2 footprint
    // each cell is a corner, hence the 0 below.
    EXPECT_EQ(battle::point_footprint_distance({0, 0, 3, 3}, {1, 1}), 1);
    EXPECT_EQ(battle::point_footprint_distance({0, 0, 2, 2}, {1, 1}), 0);
}

// Adjacent means a corner distance of at most 1, so overlapping and identical footprints count
// too. {0, 0, 2, 2} ends at cell 1, so a neighbour starting at 2 touches it and one starting at 3
// does not.
TEST(FootprintGeometry, AdjacencyIncludesDiagonalContact) {
    struct case_t {
        cell_rect_t a;
        cell_rect_t b;
        bool adjacent;
    };
    const case_t cases[] = {
        {cell_at(0, 0), cell_at(1, 1), true},  {cell_at(0, 0), cell_at(0, 0), true},
        {cell_at(0, 0), cell_at(2, 0), false}, {cell_at(0, 0), cell_at(2, 2), false},
        {cell_at(1, 1), {2, 2, 4, 4}, true},   {cell_at(4, 4), {2, 2, 4, 4}, true},
        {cell_at(3, 3), {2, 2, 4, 4}, true},   {cell_at(5, 2), {2, 2, 4, 4}, false},
        {cell_at(0, 2), {2, 2, 4, 4}, false},  {{2, 2, 4, 4}, cell_at(1, 4), true},
        {{2, 2, 4, 4}, cell_at(2, 5), false},  {{0, 0, 2, 2}, {2, 2, 4, 4}, true},
        {{0, 0, 2, 2}, {3, 0, 5, 2}, false},   {{0, 0, 2, 2}, {0, 3, 2, 5}, false},
        {{0, 0, 3, 3}, {1, 1, 2, 2}, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        EXPECT_EQ(battle::footprints_adjacent(c.a, c.b), c.adjacent);
    }
}

// Both axis gaps are added here: from corner (1, 1) of {0, 0, 2, 2} to (3, 3) is 2 + 2 = 4, where
// footprint_distance would give 2.
TEST(FootprintGeometry, CornerDistanceIsTaxicabBetweenCorners) {
    struct case_t {
        cell_rect_t a;
        cell_rect_t b;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {{0, 0, 2, 2}, cell_at(3, 3), 4},   {cell_at(3, 3), {0, 0, 2, 2}, 4},
        {cell_at(0, 0), cell_at(3, -5), 8}, {{0, 0, 2, 2}, {3, 3, 5, 5}, 4},
        {{0, 0, 3, 3}, cell_at(1, 1), 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " " + testing::PrintToString(c.b));
        EXPECT_EQ(logic::footprint_corner_distance(c.a, c.b), c.expected);
    }
}

TEST(FootprintGeometry, CellDistanceIsChebyshev) {
    EXPECT_EQ(logic::cell_distance({0, 0}, {3, -5}), 5);
    EXPECT_EQ(logic::cell_distance({-2, 7}, {-2, 7}), 0);
    EXPECT_EQ(logic::cell_distance({4, 1}, {-3, 2}), 7);
}

// The value shifts by whole widths until it lies in [low, high). With width 8, -17 + 24 gives 7.
// The full int_min to int_max range has a width that does not fit in 32 signed bits, and its
// excluded high end wraps to the low end.
TEST(FootprintGeometry, WrapIntoBringsValuesIntoTheHalfOpenRange) {
    struct case_t {
        std::int32_t value;
        std::int32_t low;
        std::int32_t high;
        std::int32_t expected;
    };
    const case_t cases[] = {
        {-1, 0, 8, 7},
        {8, 0, 8, 0},
        {5, 2, 4, 3},
        {-17, 0, 8, 7},
        {3, -4, 4, 3},
        {-5, -4, 4, 3},
        {0, 0, 1, 0},
        {int_min, int_min, int_max, int_min},
        {int_max, int_min, int_max, int_min},
        // An empty range has nothing to wrap into: the low end.
        {3, 4, 4, 4},
        {3, 5, 2, 5},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::wrap_into(c.value, c.low, c.high), c.expected)
            << c.value << " into [" << c.low << ", " << c.high << ")";
    }
}

// Footprints parked at 0x80000000 (off the floor) are far from everything,
// without overflowing a sum on the way.
TEST(FootprintGeometry, ParkedFootprintsSaturateInsteadOfOverflowing) {
    // The corner columns are int_min and int_min + 1. From 0 the nearer one is exactly int_max
    // away, while from int_min the distance is one more and must be clamped.
    const cell_rect_t parked{int_min, int_min, int_min + 2, int_min + 2};
    const cell_rect_t parked_cell = cell_at(int_min, int_min);
    // With no width, the high end minus one falls below int_min, so even finding the last cell
    // would overflow in 32 bits.
    const cell_rect_t empty_parked{int_min, int_min, int_min, int_min};
    // This is the highest cell a half-open rectangle can hold, as its exclusive end is already
    // int_max.
    const cell_rect_t far{int_max - 1, int_max - 1, int_max, int_max};
    const cell_rect_t here = cell_at(0, 0);
    const cell_rect_t big{0, 0, 3, 3};

    EXPECT_EQ(battle::point_rect_distance(0, 0, parked), int_max);
    EXPECT_EQ(battle::point_rect_distance(int_max, 0, parked), int_max);
    // Each axis alone gives int_max, so here it is the taxicab sum that has to saturate.
    EXPECT_EQ(battle::taxicab_rect_distance(0, 0, parked), int_max);
    EXPECT_EQ(battle::taxicab_rect_distance(0, 0, empty_parked), int_max);
    EXPECT_EQ(battle::footprint_distance(parked, far), int_max);
    EXPECT_EQ(battle::footprint_distance(parked_cell, here), int_max);
    EXPECT_EQ(battle::footprint_distance(parked, big), int_max);
    EXPECT_EQ(battle::footprint_distance(empty_parked, big), int_max);
    EXPECT_EQ(battle::point_footprint_distance(parked, {int_max, int_max}), int_max);
    EXPECT_EQ(battle::point_footprint_distance(parked_cell, {0, 0}), int_max);
    // A distance that wrapped around could come out small or negative and pass as adjacent.
    EXPECT_FALSE(battle::footprints_adjacent(parked, far));
    EXPECT_FALSE(battle::footprints_adjacent(parked_cell, here));
    EXPECT_FALSE(battle::footprints_adjacent(empty_parked, big));
    // Both share the corner at int_min, so parked footprints still count as adjacent to each
    // other.
    EXPECT_TRUE(battle::footprints_adjacent(parked, parked_cell));
    EXPECT_EQ(logic::footprint_corner_distance(parked, far), int_max);
    EXPECT_EQ(logic::footprint_corner_distance(parked_cell, here), int_max);
    EXPECT_EQ(logic::cell_distance({int_min, 0}, {int_max, 0}), int_max);
    // Two parked footprints stand together.
    EXPECT_EQ(battle::footprint_distance(parked, parked), 0);
}

}  // namespace

}  // namespace battle_geometry_test
