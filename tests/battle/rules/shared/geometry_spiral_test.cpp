// The search spiral: the offsets given by hand for a few positions, the
// neighbour orders of a straight and a diagonal facing, and the shape of
// every ring for every facing.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "battle/kit/state/printers.h"
#include "battle/rules/shared/spiral.h"
#include "field/floor/direction.h"

namespace {

using offset_t = tavrin::horizontal_t<std::int32_t>;
namespace logic = tavrin::battle::logic;

constexpr offset_t unset{static_cast<std::int32_t>(0x80000000u),
                         static_cast<std::int32_t>(0x80000000u)};

std::int32_t ring_of(offset_t o) {
    return std::max(std::abs(o.x), std::abs(o.y));
}

TEST(SearchSpiral, OffsetsOfRingPositions) {
    struct case_t {
        std::int32_t n;
        std::int32_t facing;
        offset_t expected;
    };
    const case_t cases[] = {
        {9, 0, {0, -2}},  {25, 0, {0, -3}}, {9, 1, {2, -2}}, {10, 2, {2, 1}},
        {10, 0, {1, -2}}, {0, 5, {0, 0}},   {9, 8, {0, -2}}, {199, 0, {-2, 7}},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(logic::spiral_offset(c.n, c.facing), c.expected)
            << "n " << c.n << " facing " << c.facing;
    }
}

TEST(SearchSpiral, NeighbourOrderOfANorthAndANorthEastFacing) {
    // Front, right, left, back, front-right, back-left, front-left, back-right.
    const offset_t north[] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 1}};
    // Front, the right diagonal, back, the left diagonal, east, west, north,
    // south.
    const offset_t north_east[] = {{1, -1}, {1, 1},  {-1, 1}, {-1, -1},
                                   {1, 0},  {-1, 0}, {0, -1}, {0, 1}};
    for (std::int32_t n = 1; n <= 8; ++n) {
        EXPECT_EQ(logic::spiral_offset(n, 0), north[n - 1]) << n;
        EXPECT_EQ(logic::spiral_offset(n, 8), north[n - 1]) << n;
        EXPECT_EQ(logic::spiral_offset(n, 1), north_east[n - 1]) << n;
    }
}

TEST(SearchSpiral, PositionOneIsTheCellInFrontOfEveryFacing) {
    for (std::int32_t facing = 0; facing < 8; ++facing) {
        EXPECT_EQ(logic::spiral_offset(1, facing), tavrin::stratum::direction_offset(facing))
            << facing;
    }
}

// Positions 0 to 48 cover rings 0 to 3 once each; ring k holds positions
// (2k - 1)^2 to (2k + 1)^2 - 1, begins k steps ahead of the facing and runs
// clockwise from cell to touching cell.
TEST(SearchSpiral, RingsAreCoveredOnceAndWalkedClockwiseForEveryFacing) {
    for (std::int32_t facing = 0; facing <= 8; ++facing) {
        SCOPED_TRACE(facing);
        std::set<std::pair<std::int32_t, std::int32_t>> seen;
        for (std::int32_t n = 0; n < 49; ++n) {
            const offset_t o = logic::spiral_offset(n, facing);
            const std::int32_t ring = ring_of(o);
            if (ring > 0) {
                EXPECT_GE(n, (2 * ring - 1) * (2 * ring - 1)) << n;
            }
            EXPECT_LT(n, (2 * ring + 1) * (2 * ring + 1)) << n;
            EXPECT_TRUE(seen.insert({o.x, o.y}).second) << "position " << n << " repeats";
        }
        EXPECT_EQ(seen.size(), 49u);

        const offset_t front = tavrin::stratum::direction_offset(facing % 8);
        for (std::int32_t k = 2; k <= 3; ++k) {
            const std::int32_t first = (2 * k - 1) * (2 * k - 1);
            EXPECT_EQ(logic::spiral_offset(first, facing), (offset_t{k * front.x, k * front.y}));
            for (std::int32_t n = first; n + 1 < (2 * k + 1) * (2 * k + 1); ++n) {
                const offset_t a = logic::spiral_offset(n, facing);
                const offset_t b = logic::spiral_offset(n + 1, facing);
                EXPECT_EQ(ring_of({b.x - a.x, b.y - a.y}), 1) << n;
                // y grows downward: a clockwise turn has a positive cross
                // product.
                EXPECT_GT(a.x * b.y - a.y * b.x, 0) << n;
            }
        }
    }
}

TEST(SearchSpiral, InvalidFacingsAndPositionsGiveTheUnsetOffset) {
    EXPECT_EQ(logic::spiral_offset(1, 9), unset);
    EXPECT_EQ(logic::spiral_offset(0, 9), unset);
    EXPECT_EQ(logic::spiral_offset(3, -1), unset);
    EXPECT_EQ(logic::spiral_offset(-1, 0), unset);
}

TEST(SearchSpiral, SpiralCellAddsTheOffset) {
    EXPECT_EQ(logic::spiral_cell({10, 20}, 9, 0), (offset_t{10, 18}));
    EXPECT_EQ(logic::spiral_cell({10, 20}, 0, 3), (offset_t{10, 20}));
    EXPECT_EQ(logic::spiral_cell({10, 20}, 1, 9), unset);
    // Far off the grid the sum wraps instead of overflowing.
    EXPECT_EQ(logic::spiral_cell({2147483647, 0}, 2, 0), (offset_t{-2147483647 - 1, 0}));
}

}  // namespace
