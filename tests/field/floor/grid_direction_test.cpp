// The eight directions, turning, and angles to directions.

#include "field/floor/direction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "floor_test_util.h"

namespace grid_direction_test {

namespace {

using tavrin::stratum::cell_pos_t;
using tavrin::stratum::point_t;

// NaN stands for "no angle" here: a zero offset or vector produces it, and the direction
// conversions turn it into -1.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTwoPi = 6.2831855f;

// Grid y grows southwards, so north is (0, -1). Even numbers are the straight directions and odd
// ones the diagonals, which makes a quarter turn two steps.
TEST(GridDirection, StepsClockwiseFromNorthAndZeroOutside) {
    const cell_pos_t steps[8] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    for (std::int32_t d = 0; d < 8; ++d) {
        EXPECT_EQ(tavrin::stratum::direction_offset(d), steps[d]) << d;
        // Each step's own angle names its direction again.
        EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::offset_angle(steps[d])), d);
    }
    // Numbers outside 0 to 7 are not wrapped here: 8 gives a zero step, not north.
    for (const std::int32_t d : {8, -1, 0x7FFFFFFF}) {
        EXPECT_EQ(tavrin::stratum::direction_offset(d), (cell_pos_t{0, 0})) << d;
        EXPECT_EQ(tavrin::stratum::direction_vector(d), (point_t{0.0f, 0.0f})) << d;
    }
}

TEST(GridDirection, UnitVectorsHaveDiagonalsOfOneOverRootTwo) {
    const float s = 1.0f / std::sqrt(2.0f);
    // Pinning the bits of s first lets the vectors below be compared exactly, without a tolerance.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(s), 0x3F3504F3u);
    EXPECT_EQ(tavrin::stratum::direction_vector(0), (point_t{0.0f, -1.0f}));
    EXPECT_EQ(tavrin::stratum::direction_vector(3), (point_t{s, s}));
    EXPECT_EQ(tavrin::stratum::direction_vector(7), (point_t{-s, -s}));
    EXPECT_EQ(tavrin::stratum::direction_vector(6), (point_t{-1.0f, 0.0f}));
}

// Only the turn wraps; a starting direction outside 0 to 7 gives -1 even for a turn of 0. Negative
// sums wrap upwards: 2 - 10 = -8 gives 0, and 0 - 1 gives 7. The two extreme turns need a sum that
// does not overflow 32 bits; 1 - 2^31 leaves 1 because 2^31 is a multiple of 8.
TEST(GridDirection, TurningWrapsModuloEight) {
    const struct {
        std::int32_t d, n, expected;
    } cases[] = {
        {7, 1, 0},
        {0, -1, 7},
        {2, -10, 0},
        {8, 0, -1},
        {-1, 1, -1},
        {3, 16, 3},
        {5, 0x7FFFFFFF, 4},  // 5 + (2^31 - 1) = 2^31 + 4
        {1, -0x7FFFFFFF - 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::stratum::turn_direction(c.d, c.n), c.expected) << c.d << " by " << c.n;
    }
}

TEST(GridDirection, OffsetsAndVectorsToAnglesAndDirections) {
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::offset_angle({1, 1})), 3);
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::offset_angle({-1, -1})), 7);
    // Clockwise from north, (5, -2) lies at about 68.2 degrees; divided by 45 that is 1.52, which
    // rounds to 2, east.
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::offset_angle({5, -2})), 2);
    EXPECT_TRUE(std::isnan(tavrin::stratum::offset_angle({0, 0})));
    // The NaN of a zero offset passes through the conversion as -1, so callers can chain the two
    // calls without a check between them.
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::offset_angle({0, 0})), -1);
    // World east (+X) faces grid east; world +Z is grid north.
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::vector_angle({1, 9, 0})), 2);
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::vector_angle({0, 0, 1})), 0);
    EXPECT_EQ(tavrin::stratum::angle_direction(tavrin::stratum::vector_angle({-1, 0, -1})), 5);
    // Height plays no part in the angle, so a purely vertical vector has no direction.
    EXPECT_TRUE(std::isnan(tavrin::stratum::vector_angle({0, 4, 0})));
}

TEST(GridDirection, AnglesWrapRoundWithTiesToEvenAndReduce) {
    // One eighth of a turn is one direction step. An angle is divided by it, rounded to the
    // nearest whole number and reduced modulo 8: 1.4 eighths give 1, and -1 eighth gives 7.
    // Infinities give 0, while NaN gives -1.
    const float eighth = kTwoPi / 8.0f;
    const struct {
        float angle;
        std::int32_t expected;
    } cases[] = {
        {0.0f, 0},
        {std::nextafter(kTwoPi, 0.0f), 0},  // just below 2 pi rounds up to 8
        {kTwoPi, 0},
        {-0.1f, 0},
        {std::numbers::pi_v<float> / 2.0f, 2},
        {eighth * 0.5f, 0},  // a tie: 0.5 goes to 0
        {eighth * 1.4f, 1},
        {-eighth, 7},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {100.0f * kTwoPi + eighth * 3.0f, 3},
        {kNaN, -1},
    };
    // The three conversions are checked against the same table and have to agree on every row, the
    // infinities and NaN included.
    for (const auto& c : cases) {
        EXPECT_EQ(tavrin::stratum::angle_direction(c.angle), c.expected) << c.angle;
        EXPECT_EQ(tavrin::stratum::angle_to_direction(c.angle), c.expected);
        EXPECT_EQ(tavrin::stratum::angle_to_dir8(c.angle), c.expected);
    }
}

}  // namespace

}  // namespace grid_direction_test
